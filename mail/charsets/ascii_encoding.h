#pragma once
// 7-bit ASCII (code page 20127): bytes 128 to 255 read as U+FFFD, characters above 127 write as "?".

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

class TMailASCIIEncoding final : public TMailTextEncodingBase {
 public:
  TMailASCIIEncoding() : TMailTextEncodingBase(true, 1) {}
  using TMailTextEncodingBase::GetBytes;
  std::size_t GetByteCount(std::u16string_view chars) const override { return chars.size(); }
  std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const override;
  std::size_t GetCharCount(std::string_view bytes) const override { return bytes.size(); }
  std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const override;
  std::size_t GetMaxByteCount(std::size_t charCount) const override { return charCount; }
  std::size_t GetMaxCharCount(std::size_t byteCount) const override { return byteCount; }
};

}  // namespace ostrel::mail
