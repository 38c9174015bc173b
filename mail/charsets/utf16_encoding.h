#pragma once
// UTF-16 as byte pairs (code pages 1200 and 1201). Each pair is one 16-bit character; surrogates are
// passed through unchanged and an odd last byte is dropped.

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

class TMailUTF16LittleEndianEncoding : public TMailTextEncodingBase {
 public:
  TMailUTF16LittleEndianEncoding() : TMailTextEncodingBase(false, 2) {}
  using TMailTextEncodingBase::GetBytes;
  std::size_t GetByteCount(std::u16string_view chars) const override { return chars.size() * 2; }
  std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const override;
  std::size_t GetCharCount(std::string_view bytes) const override { return bytes.size() / 2; }
  std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const override;
  std::size_t GetMaxByteCount(std::size_t charCount) const override { return (charCount + 1) * 2; }
  std::size_t GetMaxCharCount(std::size_t byteCount) const override { return byteCount / 2 + 1; }
  TMailBytes GetPreamble() const override;

 protected:
  // Whether the high byte of each pair comes first.
  virtual bool BigEndian() const { return false; }
};

class TMailUTF16BigEndianEncoding final : public TMailUTF16LittleEndianEncoding {
 public:
  TMailBytes GetPreamble() const override;

 protected:
  bool BigEndian() const override { return true; }
};

}  // namespace ostrel::mail
