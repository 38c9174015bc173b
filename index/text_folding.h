#pragma once
// The form text takes before it is split into terms, both when a message is indexed and when a
// query is read, so that "Résumé", "RESUME" and "resume" are one term: letters with diacritics lose
// them (Latin, Greek, Vietnamese; Cyrillic "ё" becomes "е"), ligatures and stroked letters are
// spelled out ("ß" -> "ss", "æ" -> "ae", "ø" -> "o"), combining marks are dropped. Letter case is
// left to Xapian, which lowers it when it makes terms. Characters outside the table (CJK among
// them) pass unchanged.

#include <string>
#include <string_view>

namespace ostrel::index {

// `text` folded as above, as UTF-8. Unpaired surrogates become U+FFFD.
std::string FoldForIndex(std::u16string_view text);
// The same over UTF-8 text (invalid bytes pass as U+FFFD).
std::string FoldForIndex(std::string_view utf8);

}  // namespace ostrel::index
