#pragma once
// Text encodings: every conversion between bytes and 16-bit text runs through IMailTextEncoding.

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
  // Bytes to text. Never throws: bytes that cannot be converted become U+FFFD.
  virtual std::u16string GetString(std::string_view bytes) const = 0;
  // Text to bytes.
  virtual std::string GetBytes(std::u16string_view text) const = 0;
};

using IMailTextEncodingPtr = std::shared_ptr<const IMailTextEncoding>;

// Each byte becomes the character of the same code; characters above 255 become "?".
class TMail8BitEncoding final : public IMailTextEncoding {
 public:
  std::u16string GetString(std::string_view bytes) const override;
  std::string GetBytes(std::u16string_view text) const override;
};

// The shared 8-bit encoding, created on first use.
IMailTextEncodingPtr Encoding8Bit();

}  // namespace ostrel::mail
