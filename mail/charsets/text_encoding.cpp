#include "mail/charsets/text_encoding.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

std::u16string TMail8BitEncoding::GetString(std::string_view bytes) const { return Widen8Bit(bytes); }

std::string TMail8BitEncoding::GetBytes(std::u16string_view text) const { return Narrow8Bit(text); }

IMailTextEncodingPtr Encoding8Bit() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMail8BitEncoding>();
  return instance;
}

}  // namespace ostrel::mail
