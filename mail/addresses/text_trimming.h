#pragma once
// Trimming helpers for address text.

#include <string>
#include <string_view>

namespace ostrel::mail {

// `text` without every leading and every trailing character that occurs in `chars`.
std::u16string TrimCharsOf(std::u16string_view chars, std::u16string_view text);

// When `text` begins with a double quote: the text between it and the next double quote (what follows
// that quote is dropped; without a closing quote, the rest of the text). Otherwise `text` unchanged.
std::u16string StripOuterQuotes(std::u16string_view text);

}  // namespace ostrel::mail
