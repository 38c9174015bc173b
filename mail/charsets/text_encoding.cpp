#include "mail/charsets/text_encoding.h"

#include <algorithm>

#include "mail/model/text_functions.h"

namespace ostrel::mail {

std::u16string TMailTextEncodingBase::GetString(std::string_view bytes) const {
  std::u16string text(GetCharCount(bytes), u'\0');
  text.resize(GetChars(bytes, text.data(), text.size()));
  return text;
}

std::string TMailTextEncodingBase::GetBytes(std::u16string_view text) const {
  std::string bytes(GetByteCount(text), '\0');
  bytes.resize(GetBytes(text, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

std::size_t TMail8BitEncoding::GetBytes(std::u16string_view chars, std::uint8_t* bytes,
                                        std::size_t byteCount) const {
  const std::size_t count = std::min(chars.size(), byteCount);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = chars[i] < 256 ? static_cast<std::uint8_t>(chars[i]) : '?';
  return count;
}

std::size_t TMail8BitEncoding::GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const {
  const std::size_t count = std::min(bytes.size(), charCount);
  for (std::size_t i = 0; i < count; ++i) chars[i] = static_cast<unsigned char>(bytes[i]);
  return count;
}

std::u16string TMail8BitEncoding::GetString(std::string_view bytes) const { return Widen8Bit(bytes); }

std::string TMail8BitEncoding::GetBytes(std::u16string_view text) const { return Narrow8Bit(text); }

}  // namespace ostrel::mail
