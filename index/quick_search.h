#pragma once
// The search bar's question to the index: which messages match what has been typed so far. No
// widgets and no Qt, so the window only maps the references it gets back to its rows.
//
// A query that does not parse yet (the person is still typing "from:" or a phrase's quotes) is no
// error here: it is made whole (operators and empty fields at the end dropped, an open phrase or
// parenthesis closed; failing that, its words as plain text) and `error` says what the query as
// typed lacks, for a tooltip. When nothing is left to search (only "from:") no message matches and
// `error` is set: the window may keep showing what it showed before. The last word is taken as a prefix ("inv" finds "invoice"),
// since it may be half typed.
//
// Each call reopens the indexes first, so messages a background run committed are found.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/message_ref.h"
#include "index/index_search.h"

namespace ostrel::index {

struct QuickSearchResult {
  std::vector<IndexedReference> references;  // in the order asked for
  std::vector<std::string> addresses;        // ReferenceAddress of each, the form the file list shows
  std::vector<core::TMessageRef> messages;   // the same as the core's references (absolute paths)
  std::vector<std::string> highlight;        // HighlightWords of what was typed, for the preview
  std::string error;                         // empty when the query was read as typed
  bool everything = false;                   // the query was empty: the caller shows every row
};

// The core's reference to a message the index names.
core::TMessageRef ToMessageRef(const IndexedReference& reference);

class QuickSearch {
 public:
  // Raises IndexError when an index cannot be opened.
  explicit QuickSearch(const std::vector<std::string>& indexes);

  // At most `limit` references (0: all), newest first. Raises IndexError when reading fails.
  QuickSearchResult Matches(std::string_view typed, std::size_t limit = 0);

 private:
  IndexSearch FSearch;
};

}  // namespace ostrel::index
