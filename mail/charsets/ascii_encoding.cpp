#include "mail/charsets/ascii_encoding.h"

#include <algorithm>

namespace ostrel::mail {

std::size_t TMailASCIIEncoding::GetBytes(std::u16string_view chars, std::uint8_t* bytes,
                                         std::size_t byteCount) const {
  const std::size_t count = std::min(chars.size(), byteCount);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = chars[i] < 128 ? static_cast<std::uint8_t>(chars[i]) : '?';
  return count;
}

std::size_t TMailASCIIEncoding::GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const {
  const std::size_t count = std::min(bytes.size(), charCount);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    chars[i] = byte < 128 ? char16_t(byte) : u'\xFFFD';
  }
  return count;
}

}  // namespace ostrel::mail
