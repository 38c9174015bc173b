#pragma once
// RFC 2047 encoded words in header values.

#include <string>
#include <string_view>

namespace ostrel::mail {

// The header value with every encoded word replaced by its decoded text.
std::u16string DecodeHeaderWords(std::u16string_view value);

}  // namespace ostrel::mail
