#pragma once
// Searching one index, or several as one (Xapian combines them: results are ranked and sorted
// together). An index is a folder, or a remote index served by xapian-tcpsrv named
// "tcp://HOST:PORT".

#include <xapian.h>

#include <cstddef>
#include <string>
#include <vector>

#include "index/index_schema.h"
#include "index/indexer.h"
#include "index/query.h"

namespace ostrel::index {

enum class SortOrder { Relevance, NewestFirst, OldestFirst };

struct SearchOptions {
  SortOrder order = SortOrder::Relevance;
  std::size_t limit = 100;   // hits at most; 0: every hit
  std::size_t offset = 0;
  QueryOptions query;
};

struct SearchHit {
  IndexedMessage message;
  int percent = 0;  // relevance, 0-100
};

struct SearchResult {
  std::vector<SearchHit> hits;
  std::size_t estimatedMatches = 0;  // Xapian's estimate of all matches
};

class IndexSearch {
 public:
  // Opens every index of `indexes`; raises IndexError naming the one that cannot be opened (none
  // there, not an index, a server that does not answer). An empty list raises too.
  explicit IndexSearch(const std::vector<std::string>& indexes);

  // Raises QueryError for a bad query, IndexError when reading fails. Documents whose data cannot
  // be read back are left out.
  SearchResult Search(std::string_view query, const SearchOptions& options = {});
  SearchResult SearchQuery(const Xapian::Query& query, const SearchOptions& options = {});

  // Sees what writers committed since the indexes were opened.
  void Reopen();
  std::size_t MessageCount();

 private:
  Xapian::Database FDatabase;
};

// Opens one index for reading: a folder, or "tcp://HOST:PORT".
Xapian::Database OpenIndexForReading(const std::string& index);

}  // namespace ostrel::index
