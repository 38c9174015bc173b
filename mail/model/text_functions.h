#pragma once
// Small text helpers used across the reader. "Trim" removes every character of code 32 or less;
// case-insensitive comparisons fold ASCII letters only (every name the reader looks up is ASCII).

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::mail {

std::u16string_view TrimView(std::u16string_view text);
std::u16string_view TrimLeftView(std::u16string_view text);
std::u16string_view TrimRightView(std::u16string_view text);
inline std::u16string Trim(std::u16string_view text) { return std::u16string(TrimView(text)); }
inline std::u16string TrimLeft(std::u16string_view text) { return std::u16string(TrimLeftView(text)); }
inline std::u16string TrimRight(std::u16string_view text) { return std::u16string(TrimRightView(text)); }

inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
std::u16string LowerCase(std::u16string_view text);
std::u16string UpperCase(std::u16string_view text);

bool SameText(std::u16string_view a, std::u16string_view b);
bool StartsText(std::u16string_view prefix, std::u16string_view text);
bool EndsText(std::u16string_view suffix, std::u16string_view text);
// Position of `needle` in `haystack` ignoring ASCII case, or npos.
std::size_t FindText(std::u16string_view haystack, std::u16string_view needle, std::size_t from = 0);

// One byte per character: each byte becomes the character of the same code, and back (characters
// above 255 become "?"). This is how message lines are held, so the exact bytes can be recovered.
std::u16string Widen8Bit(std::string_view bytes);
std::string Narrow8Bit(std::u16string_view text);
void AppendWidened8Bit(std::u16string& out, std::string_view bytes);
void AppendNarrowed8Bit(std::string& out, std::u16string_view text);

// UTF-8 at the edges (files, terminal, JSON). Invalid input becomes U+FFFD; an unpaired surrogate
// is written as U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ASCII text to 16-bit text, for literals in code and tests.
std::u16string u16(std::string_view ascii);

// Decimal number, or `fallback` when the whole text is not an optionally signed decimal integer.
long long StrToIntDef(std::u16string_view text, long long fallback);
std::u16string IntToText(long long value);

}  // namespace ostrel::mail
