#pragma once
// The search language of the index, read into a Xapian query:
//
//   words            invoice report          every word (stemmed: "reports" finds "report")
//   "a phrase"       "quarterly report"      the words next to each other, in this order
//   AND, OR, NOT     a OR b, NOT c, (a OR b) AND c   (any letter case; AND is implied between terms)
//   fields           from:smith  to:alice@example.com  subject:budget  attachment:invoice
//                    folder:Inbox  has:attachment  (a field value may be a "phrase")
//   dates            date:2024  date:2024-03  date:2024-01-01..2024-03-31  date:2024-01-01..  date:..2024
//   sizes            size:>1M  size:<500K  size:>=10K  size:1M..5M  (K, M, G count 1,024s)
//   wildcards        invoic*  from:sm*  (at the end of a word)
//
// NOT binds tighter than AND, AND tighter than OR. A query of only NOT terms matches every message
// but those. Text is folded as the index folds it (text_folding.h), so diacritics and letter case
// never matter. An empty query matches every message.

#include <xapian.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::index {

// A query that cannot be read. `position` counts characters from 1; what() reads
// "position 9: expected a word, a phrase, a field or '(' after AND".
class QueryError : public std::runtime_error {
 public:
  QueryError(std::size_t position, const std::string& message);
  std::size_t position() const { return FPosition; }

 private:
  std::size_t FPosition;
};

struct QueryOptions {
  // The stemmer for words of the query (English by default); the unstemmed word is always searched
  // too, so messages stemmed in another language are found by their words as written.
  std::string language = "english";
};

// Raises QueryError for a query that breaks the grammar above.
Xapian::Query ParseQuery(std::string_view text, const QueryOptions& options = {});

// The words and phrases a view should highlight for a query, as typed (UTF-8): free words and
// phrases and the values of from:, to:, subject: and attachment:, a trailing "*" removed; words
// after NOT, dates, sizes and folders left out. A query that cannot be read gives its words split
// at spaces. Never raises.
std::vector<std::string> HighlightWords(std::string_view text);

}  // namespace ostrel::index
