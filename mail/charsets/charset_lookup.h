#pragma once
// Charset names to text encodings. A missing, unknown or unconvertible name gives the 8-bit encoding.

#include <string_view>

#include "mail/charsets/charset_table.h"
#include "mail/charsets/text_encoding.h"
#include "mail/headers/header_quoting.h"

namespace ostrel::mail {

// The text encoding for a code page: the shared UTF-16 (1200, 1201), ASCII (20127), UTF-7 (65000) and
// UTF-8 (65001) encodings, otherwise a code-page encoding. Encodings are created once per code page
// and reused. Raises EMailException "Invalid codepage (<codePage>)" for a code page the system
// cannot convert.
IMailTextEncodingPtr EncodingForCodePage(int codePage);

// The text encoding for a charset name. Never fails: an empty or unknown name, a name without a code
// page and a code page the system cannot convert all give the shared 8-bit encoding.
IMailTextEncodingPtr EncodingForCharset(std::u16string_view charset);

// EncodingForCharset of the "charset" parameter of a Content-Type value.
IMailTextEncodingPtr EncodingForContentType(std::u16string_view contentType, TMailHeaderQuotingType quoteType);

}  // namespace ostrel::mail
