#pragma once
// 7-bit ASCII (code page 20127): bytes 128 to 255 read as U+FFFD, characters above 127 write as "?".

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

class TMailASCIIEncoding final : public TMailOneBytePerCharEncoding {
 public:
  using TMailOneBytePerCharEncoding::GetBytes;
  std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const override;
  std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const override;
};

}  // namespace ostrel::mail
