#include "mail/charsets/utf16_encoding.h"

#include <algorithm>

namespace ostrel::mail {

std::size_t TMailUTF16LittleEndianEncoding::GetBytes(std::u16string_view chars, std::uint8_t* bytes,
                                                     std::size_t byteCount) const {
  const std::size_t count = std::min(chars.size(), byteCount / 2);
  const bool big = BigEndian();
  for (std::size_t i = 0; i < count; ++i) {
    const auto low = static_cast<std::uint8_t>(chars[i] & 0xFF);
    const auto high = static_cast<std::uint8_t>(chars[i] >> 8);
    bytes[2 * i] = big ? high : low;
    bytes[2 * i + 1] = big ? low : high;
  }
  return count * 2;
}

std::size_t TMailUTF16LittleEndianEncoding::GetChars(std::string_view bytes, char16_t* chars,
                                                     std::size_t charCount) const {
  const std::size_t count = std::min(bytes.size() / 2, charCount);
  const bool big = BigEndian();
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned first = static_cast<unsigned char>(bytes[2 * i]);
    const unsigned second = static_cast<unsigned char>(bytes[2 * i + 1]);
    chars[i] = static_cast<char16_t>(big ? (first << 8) | second : (second << 8) | first);
  }
  return count;
}

TMailBytes TMailUTF16LittleEndianEncoding::GetPreamble() const { return {0xFF, 0xFE}; }

TMailBytes TMailUTF16BigEndianEncoding::GetPreamble() const { return {0xFE, 0xFF}; }

}  // namespace ostrel::mail
