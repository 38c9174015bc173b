// Query times inside one process, without the start of a program: each query of a query set
// (bench/index_queries.txt) run RUNS times on an open index, its median and 95th percentile.
// bench/index_compare.py builds the index and runs this beside the mu comparison.
//
// usage: bench_index_query INDEX_DIR [QUERY_FILE] [RUNS] [LIMIT]
// LIMIT: hits fetched with their data, 100 by default as ostrel-cli find; 0 for every hit.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "index/index_search.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_index_query INDEX_DIR [QUERY_FILE] [RUNS] [LIMIT]\n");
    return 2;
  }
  const std::string queryFile = argc > 2 ? argv[2] : OSTREL_BENCH_SOURCE_DIR "/bench/index_queries.txt";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  const std::size_t limit = argc > 4 ? static_cast<std::size_t>(std::max(0, std::atoi(argv[4]))) : 100;
  std::ifstream file(queryFile);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", queryFile.c_str());
    return 1;
  }
  ostrel::index::IndexSearch search({argv[1]});
  std::printf("%-18s %9s %9s %7s   (limit %zu)\n", "query", "median ms", "p95 ms", "hits", limit);
  double worst = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find('|');
    const std::size_t second = line.find('|', bar + 1);
    if (bar == std::string::npos || second == std::string::npos) continue;
    const auto trim = [](std::string text) {
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    const std::string name = trim(line.substr(0, bar));
    const std::string query = trim(line.substr(bar + 1, second - bar - 1));
    ostrel::index::SearchOptions options;
    options.limit = limit;
    std::vector<double> times;
    std::size_t hits = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      hits = search.Search(query, options).hits.size();
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, static_cast<std::size_t>(0.95 * (times.size() - 1) + 0.5))];
    worst = std::max(worst, p95);
    std::printf("%-18s %9.2f %9.2f %7zu\n", name.c_str(), median, p95, hits);
  }
  std::printf("worst p95: %.2f ms\n", worst);
  return 0;
}
