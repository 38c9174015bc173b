#pragma once
// Trimming helpers for address text.

#include <string>
#include <string_view>

namespace ostrel::mail {

// `text` without every leading and every trailing character that occurs in `chars`.
std::u16string TrimCharsOf(std::u16string_view chars, std::u16string_view text);

// When `text` is one quoted string (it begins with a double quote and the next double quote ends it):
// the text between them; when it begins with a double quote that no other closes: the rest of the
// text. Otherwise (`"Quoted" Name`, `Joe "x"`) `text` unchanged.
std::u16string StripOuterQuotes(std::u16string_view text);

}  // namespace ostrel::mail
