/*
 * Opens local or remote Xapian databases, joins them into one and turns query matches into hits.
 * Search parses the text and passes the query to SearchQuery, which ranks or sorts and rebuilds
 * the messages from the stored document data. Xapian errors met while opening, searching or
 * reopening are rethrown as IndexError with a readable message.
 */
#include "index/index_search.h"

namespace ostrel::index {

Xapian::Database OpenIndexForReading(const std::string& index) {
  // DatabaseNotFoundError derives from Xapian::Error, so its handler has to come first for the
  // hint about making an index to be given.
  try {
    constexpr std::string_view kRemote = "tcp://";
    if (index.compare(0, kRemote.size(), kRemote) == 0) {
      const std::string address = index.substr(kRemote.size());
      // The last colon parts host from port. One at position 0 means an empty host, one at the end
      // an empty port.
      const std::size_t colon = address.rfind(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
        throw IndexError("A remote index is named tcp://HOST:PORT, not " + index);
      }
      const std::string port = address.substr(colon + 1);
      // Digits only, and at most five of them, so std::stoul below can neither throw nor overflow.
      if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) {
        throw IndexError("A remote index is named tcp://HOST:PORT, not " + index);
      }
      return Xapian::Remote::open(address.substr(0, colon), static_cast<unsigned>(std::stoul(port)));
    }
    return Xapian::Database(index, Xapian::DB_BACKEND_GLASS);
  } catch (const Xapian::DatabaseNotFoundError&) {
    throw IndexError("There is no index in " + index + " (ostrel-cli index makes one)");
  } catch (const Xapian::Error& error) {
    throw IndexError("Cannot open the index " + index + ": " + error.get_description());
  }
}

IndexSearch::IndexSearch(const std::vector<std::string>& indexes) {
  if (indexes.empty()) throw IndexError("No index to search");
  for (const std::string& index : indexes) FDatabase.add_database(OpenIndexForReading(index));
}

SearchResult IndexSearch::Search(std::string_view query, const SearchOptions& options) {
  return SearchQuery(ParseQuery(query, options.query), options);
}

SearchResult IndexSearch::SearchQuery(const Xapian::Query& query, const SearchOptions& options) {
  SearchResult result;
  try {
    Xapian::Enquire enquire(FDatabase);
    // File records carry no words, but an all-matching query ("NOT x", "date:..") would take them.
    enquire.set_query(Xapian::Query(Xapian::Query::OP_AND_NOT, query, Xapian::Query(prefix::kRecordMark)));
    switch (options.order) {
      case SortOrder::Relevance:
        break;
      case SortOrder::NewestFirst:
        // The dates are stored so that their byte order is their numeric order; `true` puts the
        // highest first. Equal dates fall back to relevance.
        enquire.set_sort_by_value_then_relevance(slot::kDate, true);
        break;
      case SortOrder::OldestFirst:
        enquire.set_sort_by_value_then_relevance(slot::kDate, false);
        break;
    }
    // Xapian needs a number here, so 0 becomes the document count, which no result can exceed.
    const Xapian::doccount limit =
        options.limit == 0 ? FDatabase.get_doccount() : static_cast<Xapian::doccount>(options.limit);
    const Xapian::MSet matches = enquire.get_mset(static_cast<Xapian::doccount>(options.offset), limit);
    result.estimatedMatches = matches.get_matches_estimated();
    for (auto it = matches.begin(); it != matches.end(); ++it) {
      auto message = ParseMessageData(it.get_document().get_data());
      // A document skipped here still counts in the estimate and against the limit, so fewer hits
      // than the limit does not prove that the matches have run out.
      if (!message) continue;
      result.hits.push_back(SearchHit{std::move(*message), it.get_percent()});
    }
  } catch (const Xapian::Error& error) {
    throw IndexError("Cannot search the index: " + error.get_description());
  }
  return result;
}

void IndexSearch::Reopen() {
  try {
    FDatabase.reopen();
  } catch (const Xapian::Error& error) {
    throw IndexError("Cannot read the index again: " + error.get_description());
  }
}

std::size_t IndexSearch::MessageCount() {
  // File records are documents too, each with the mark term: three files holding 100 messages make
  // 103 documents, less 3 marked ones.
  return FDatabase.get_doccount() - FDatabase.get_termfreq(prefix::kRecordMark);
}

}  // namespace ostrel::index
