#include "mail/charsets/charset_lookup.h"

namespace ostrel::mail {

// First form: every charset reads as 8-bit until the charset table is in place.
IMailTextEncodingPtr EncodingForCharset(std::u16string_view) { return Encoding8Bit(); }

}  // namespace ostrel::mail
