#include "index/quick_search.h"

#include <algorithm>

namespace ostrel::index {

namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The typed text as plain words: quotes, parentheses and field colons become spaces.
std::string AsWords(std::string_view typed) {
  std::string words(typed);
  for (char& c : words) {
    if (c == '"' || c == '(' || c == ')' || c == ':') c = ' ';
  }
  return words;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The typed text made whole: operators and empty fields at the end dropped, an open phrase and
// open parentheses closed ("from:alice AND" -> "from:alice", "\"invitation to" -> "\"invitation to\"").
std::string Repaired(std::string_view typed) {
  std::string text(typed);
  while (true) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    const std::size_t space = text.find_last_of(" \t(");
    const std::size_t start = space == std::string::npos ? 0 : space + 1;
    const std::string last = LowerAscii(text.substr(start));
    if (last == "and" || last == "or" || last == "not" || (!last.empty() && last.back() == ':')) {
      text.erase(start);
      continue;
    }
    break;
  }
  if (std::count(text.begin(), text.end(), '"') % 2 == 1) text += '"';
  const auto open = std::count(text.begin(), text.end(), '(') - std::count(text.begin(), text.end(), ')');
  if (open > 0) text.append(static_cast<std::size_t>(open), ')');
  return text;
}

// The last word as a prefix ("inv" -> "inv*"), unless it already ends in a space, a quote or a
// wildcard, or is an operator.
std::string WithPrefixWord(std::string_view typed) {
  std::string text(typed);
  if (text.empty()) return text;
  const char last = text.back();
  if (last == ' ' || last == '"' || last == ')' || last == '*' || last == ':') return text;
  const std::size_t start = text.find_last_of(" (\"") == std::string::npos ? 0 : text.find_last_of(" (\"") + 1;
  const std::string word = text.substr(start);
  if (word == "AND" || word == "OR" || word == "NOT" || word.find("..") != std::string::npos) return text;
  // A quoted phrase still open, a date or a size: the word is not a prefix.
  if (std::count(text.begin(), text.end(), '"') % 2 == 1) return text;
  const std::size_t colon = word.find(':');
  if (colon != std::string::npos) {
    const std::string field = word.substr(0, colon);
    if (field == "date" || field == "size" || field == "has") return text;
  }
  return text + "*";
}

}  // namespace

core::TMessageRef ToMessageRef(const IndexedReference& reference) {
  return core::TMessageRef{reference.path, reference.item};
}

QuickSearch::QuickSearch(const std::vector<std::string>& indexes) : FSearch(indexes) {}

QuickSearchResult QuickSearch::Matches(std::string_view typed, std::size_t limit) {
  QuickSearchResult result;
  if (IsBlank(typed)) {
    result.everything = true;
    return result;
  }
  result.highlight = HighlightWords(typed);
  FSearch.Reopen();
  SearchOptions options;
  options.order = SortOrder::NewestFirst;
  options.limit = limit;
  SearchResult found;
  try {
    found = FSearch.Search(WithPrefixWord(typed), options);
  } catch (const QueryError& error) {
    result.error = error.what();
    const std::string repaired = Repaired(typed);
    if (IsBlank(repaired)) return result;
    try {
      found = FSearch.Search(WithPrefixWord(repaired), options);
    } catch (const QueryError&) {
      try {
        found = FSearch.Search(WithPrefixWord(AsWords(repaired)), options);
      } catch (const QueryError&) {
        found = {};
      }
    }
  }
  for (auto& hit : found.hits) {
    result.addresses.push_back(ReferenceAddress(hit.message.reference));
    result.messages.push_back(ToMessageRef(hit.message.reference));
    result.references.push_back(std::move(hit.message.reference));
  }
  return result;
}

}  // namespace ostrel::index
