#pragma once
// The pieces of header fields the writer makes from values: control characters taken out, tokens,
// media types, addresses (local@domain) and Message-IDs checked, RFC 2047 encoded words, quoted
// strings and RFC 2231 parameter values. Pure functions on text; TMailHeaderWriter puts them
// together into fields.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

// `text` with every line break (CR LF as one, CR, LF, NEL, U+2028, U+2029, VT, FF) and every other
// control character (C0 including NUL and TAB, DEL, C1) replaced by one space, and each lone
// surrogate by U+FFFD. `replaced`, when given, is set when anything but a TAB was replaced. With
// `keepTabs` a TAB stays (folding whitespace of copied header lines).
std::u16string CleanHeaderText(std::u16string_view text, bool* replaced = nullptr, bool keepTabs = false);

// `text` without the spaces and tabs at its ends.
std::u16string_view TrimSpaces(std::u16string_view text);

// An RFC 2045 token: one or more of the ASCII characters 33 to 126 other than ()<>@,;:\"/[]?=
bool IsMimeToken(std::string_view text);
// "type/subtype", both tokens.
bool IsMediaType(std::string_view text);

// One addr-spec in the dot-atom form: a local part of atoms joined by single dots (without "=?",
// which some readers take for an encoded word), "@", and a domain name (labels of letters, digits,
// "-" and "_" joined by single dots) or a domain literal ("[" printable ASCII but "[]\" "]").
// ASCII only.
bool IsAddrSpec(std::u16string_view text);

// One Message-ID in its written form "<...>": the value with spaces at its ends and one pair of angle
// brackets around it taken away must be printable ASCII without spaces, angle brackets, quotes,
// backslashes, parentheses, commas, semicolons or "=?". Empty when it is not.
std::string MessageIdText(std::u16string_view value);
// The Message-IDs of a list ("<a@b> <c@d>", or ids separated by spaces or commas without brackets),
// each in its written form. `invalid`, when given, counts the entries that were not one.
std::vector<std::string> MessageIdTexts(std::u16string_view value, int* invalid = nullptr);

// True when `utf8` has to be written as encoded words: a byte above 127, or "=?" (which a reader would
// take for the start of one).
bool NeedsEncodedWords(std::string_view utf8);
// `utf8` as RFC 2047 "B" encoded words in UTF-8, each holding at most 45 bytes and never a part of a
// UTF-8 sequence; adjacent words decode to the whole text (the space between them is not text).
std::vector<std::string> EncodedWords(std::string_view utf8);

// A quoted string: the text in double quotes with a backslash before each backslash and quote.
std::string QuotedString(std::string_view ascii);

// A parameter as it is written (without the "; " before it): `name="value"` (quoted when
// `alwaysQuote` or when the value is not a token, else `name=value`) for printable ASCII up to 900
// characters without "=?"; else the RFC 2231 form in UTF-8 (`name*=UTF-8''%E2%82%AC`), split into numbered
// sections (`name*0*=`, `name*1*=` ...) when longer than 900 characters. Several pieces are
// separate parameters, to be written one after the other.
std::vector<std::string> ParameterTexts(std::string_view name, std::u16string_view value, bool alwaysQuote);

// The date in the RFC 5322 form at UTC ("Fri, 18 Dec 2026 07:40:00 +0000"); empty for a time the C
// library cannot break down.
std::string InternetDateText(std::int64_t unixSeconds);

// Base64 of `bytes` in one line, with padding.
std::string Base64Text(std::string_view bytes);

}  // namespace ostrel::mail
