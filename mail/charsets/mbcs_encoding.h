#pragma once
// Encodings that convert through the system's code-page conversion (iconv on Linux).

#include <memory>

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

namespace detail {
class TMailIconvConverter;
}

// A code-page encoding. Creation looks the code page up in the system's code-page information
// (code_pages.h) and opens its converters once; the object is then immutable and can be shared
// between threads. Invalid byte sequences read as U+FFFD, unconvertible characters write as "?".
class TMailMBCSEncoding : public TMailTextEncodingBase {
 public:
  // Raises EMailException "Invalid codepage (<codePage>)" when the code page cannot be converted.
  // Code page 20127, when unavailable, is replaced by 1252 and then 437.
  explicit TMailMBCSEncoding(int codePage);
  ~TMailMBCSEncoding() override;

  // The code page actually used (differs from the one asked for only after the 20127 fallback).
  int CodePage() const { return FCodePage; }

  using TMailTextEncodingBase::GetBytes;
  std::size_t GetByteCount(std::u16string_view chars) const override;
  std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const override;
  std::size_t GetCharCount(std::string_view bytes) const override;
  std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const override;
  std::size_t GetMaxByteCount(std::size_t charCount) const override;
  std::size_t GetMaxCharCount(std::size_t byteCount) const override;
  // Converted in one pass, without counting first.
  std::u16string GetString(std::string_view bytes) const override;
  std::string GetBytes(std::u16string_view text) const override;

 protected:
  // For subclasses that convert by themselves: takes the code page's description but opens no
  // converter.
  struct NativeConversion {};
  TMailMBCSEncoding(int codePage, NativeConversion);

  // Whole-input conversions behind every operation above.
  virtual std::u16string ToText(std::string_view bytes) const;
  virtual std::string FromText(std::u16string_view text) const;

  int FCodePage = 0;

 private:
  std::unique_ptr<detail::TMailIconvConverter> FConverter;
};

// UTF-8 (code page 65001), converted natively. Invalid sequences read as one U+FFFD per maximal
// ill-formed subsequence; unpaired surrogates write as U+FFFD.
class TMailUTF8Encoding final : public TMailMBCSEncoding {
 public:
  TMailUTF8Encoding();
  std::size_t GetMaxCharCount(std::size_t byteCount) const override { return byteCount + 1; }
  TMailBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }

 protected:
  std::u16string ToText(std::string_view bytes) const override;
  std::string FromText(std::u16string_view text) const override;
};

// UTF-7 (code page 65000).
class TMailUTF7Encoding final : public TMailMBCSEncoding {
 public:
  TMailUTF7Encoding() : TMailMBCSEncoding(65000) {}
};

}  // namespace ostrel::mail
