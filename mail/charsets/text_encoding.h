#pragma once
// Text encodings: every conversion between bytes and 16-bit text runs through IMailTextEncoding.
//
// Encodings are immutable once created and safe to share between threads; they are handed around as
// IMailTextEncodingPtr. The concrete classes live in ascii_encoding.h, utf16_encoding.h,
// mbcs_encoding.h and iso2022jp_encoding.h; the shared instances are returned by the functions at the
// end of this file, and charset_lookup.h finds the encoding for a charset name or code page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mail/model/mail_types.h"

namespace ostrel::mail {

class IMailTextEncoding {
 public:
  virtual ~IMailTextEncoding() = default;

  // Number of bytes that GetBytes produces for `chars`.
  virtual std::size_t GetByteCount(std::u16string_view chars) const = 0;
  // Converts `chars` into at most `byteCount` bytes at `bytes`; returns the number written. Output that
  // does not fit is dropped.
  virtual std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const = 0;
  // Number of characters that GetChars produces for `bytes`.
  virtual std::size_t GetCharCount(std::string_view bytes) const = 0;
  // Converts `bytes` into at most `charCount` characters at `chars`; returns the number written.
  virtual std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const = 0;
  // Upper bounds of the output size for an input of the given size.
  virtual std::size_t GetMaxByteCount(std::size_t charCount) const = 0;
  virtual std::size_t GetMaxCharCount(std::size_t byteCount) const = 0;
  // The byte-order mark this encoding writes in front of a text file (may be empty).
  virtual TMailBytes GetPreamble() const = 0;

  // Bytes to text. Never throws: bytes that cannot be converted become U+FFFD (or whatever the
  // encoding defines for them). A byte-order mark is converted like any other bytes.
  virtual std::u16string GetString(std::string_view bytes) const = 0;
  // Text to bytes. Characters the encoding cannot represent become "?".
  virtual std::string GetBytes(std::u16string_view text) const = 0;

  virtual bool IsSingleByte() const = 0;
  // The largest number of bytes one character can take.
  virtual int MaxCharSize() const = 0;
};

using IMailTextEncodingPtr = std::shared_ptr<const IMailTextEncoding>;

// Common base: GetString counts the characters and then converts, GetBytes(text) counts the bytes and
// then converts. Subclasses supply the count/convert pairs and the size bounds.
class TMailTextEncodingBase : public IMailTextEncoding {
 public:
  using IMailTextEncoding::GetBytes;
  std::u16string GetString(std::string_view bytes) const override;
  std::string GetBytes(std::u16string_view text) const override;
  TMailBytes GetPreamble() const override { return {}; }
  bool IsSingleByte() const override { return FIsSingleByte; }
  int MaxCharSize() const override { return FMaxCharSize; }

 protected:
  TMailTextEncodingBase(bool isSingleByte, int maxCharSize)
      : FIsSingleByte(isSingleByte), FMaxCharSize(maxCharSize) {}

  bool FIsSingleByte;
  int FMaxCharSize;
};

// Encodings with exactly one byte for each character: the counts and bounds are the lengths.
class TMailOneBytePerCharEncoding : public TMailTextEncodingBase {
 public:
  using TMailTextEncodingBase::GetBytes;
  std::size_t GetByteCount(std::u16string_view chars) const override { return chars.size(); }
  std::size_t GetCharCount(std::string_view bytes) const override { return bytes.size(); }
  std::size_t GetMaxByteCount(std::size_t charCount) const override { return charCount; }
  std::size_t GetMaxCharCount(std::size_t byteCount) const override { return byteCount; }

 protected:
  TMailOneBytePerCharEncoding() : TMailTextEncodingBase(true, 1) {}
};

// Each byte becomes the character of the same code (0 to 255); characters above 255 become "?".
// This is how message lines are held, so the bytes can always be recovered.
class TMail8BitEncoding final : public TMailOneBytePerCharEncoding {
 public:
  using TMailOneBytePerCharEncoding::GetBytes;
  std::size_t GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const override;
  std::size_t GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const override;
  std::u16string GetString(std::string_view bytes) const override;
  std::string GetBytes(std::u16string_view text) const override;
};

// The shared encodings, each created on first use and then returned to every caller. EncodingUTF7
// raises EMailException when the system cannot convert UTF-7; the others never fail.
IMailTextEncodingPtr Encoding8Bit();
IMailTextEncodingPtr EncodingASCII();
IMailTextEncodingPtr EncodingUTF16LittleEndian();
IMailTextEncodingPtr EncodingUTF16BigEndian();
IMailTextEncodingPtr EncodingUTF7();
IMailTextEncodingPtr EncodingUTF8();
// The system's default code page. On Linux the system text encoding is UTF-8, so this is the shared
// UTF-8 encoding.
IMailTextEncodingPtr EncodingDefault();

}  // namespace ostrel::mail
