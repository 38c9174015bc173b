// The program-wide encoding instances. Each is created on first use (thread-safe static
// initialisation) and shared by every caller.

#include "mail/charsets/ascii_encoding.h"
#include "mail/charsets/mbcs_encoding.h"
#include "mail/charsets/text_encoding.h"
#include "mail/charsets/utf16_encoding.h"

namespace ostrel::mail {

IMailTextEncodingPtr Encoding8Bit() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMail8BitEncoding>();
  return instance;
}

IMailTextEncodingPtr EncodingASCII() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMailASCIIEncoding>();
  return instance;
}

IMailTextEncodingPtr EncodingUTF16LittleEndian() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMailUTF16LittleEndianEncoding>();
  return instance;
}

IMailTextEncodingPtr EncodingUTF16BigEndian() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMailUTF16BigEndianEncoding>();
  return instance;
}

// A failed creation (no UTF-7 converter) raises and is tried again on the next call.
IMailTextEncodingPtr EncodingUTF7() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMailUTF7Encoding>();
  return instance;
}

IMailTextEncodingPtr EncodingUTF8() {
  static const IMailTextEncodingPtr instance = std::make_shared<TMailUTF8Encoding>();
  return instance;
}

IMailTextEncodingPtr EncodingDefault() { return EncodingUTF8(); }

}  // namespace ostrel::mail
