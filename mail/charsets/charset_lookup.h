#pragma once
// Charset names to text encodings. A missing, unknown or unconvertible name gives the 8-bit encoding.

#include <string_view>

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

IMailTextEncodingPtr EncodingForCharset(std::u16string_view charset);

}  // namespace ostrel::mail
