#pragma once
// The charset names this reader knows, each with its Windows code page number, and the lookup of a
// name. Names compare without regard to ASCII letter case. Registry names that have no code page are
// not listed: they behave exactly like unknown names.

#include <span>
#include <string_view>

namespace ostrel::mail {

struct TMailCharsetName {
  const char* Name;
  int CodePage;
};

// The charset table: character-set names and aliases with a code page.
std::span<const TMailCharsetName> CharsetTable();
// The short names recognised when no table name matches ("UTF8", "UTF16LE", ...).
std::span<const TMailCharsetName> CharsetShortNames();

// The code page of a charset name: a table name first, then a short name; 0 when the name is
// unknown (or empty). The name is not trimmed. Constant time in the table size.
int CodePageForCharset(std::u16string_view charset);

}  // namespace ostrel::mail
