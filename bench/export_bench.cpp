// The core's per-message work on small messages: the six views from one load against five loads,
// and "export all" into a fresh folder. The comparison with GMime on a large corpus is
// compare_gmime.sh.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/exports.h"
#include "app/core/file_scan.h"
#include "app/core/message_texts.h"
#include "app/core/attachment_list.h"
#include "app/core/text_file.h"

namespace {

using std::filesystem::path;

std::vector<path> SampleMessages() {
  std::vector<path> files;
  ostrel::core::ScanFolder(path(OSTREL_BENCH_SOURCE_DIR) / "samples", files);
  ostrel::core::ScanFolder(path(OSTREL_BENCH_SOURCE_DIR) / "tests" / "data" / "core", files);
  return files;
}

void BM_ViewsFromOneLoad(benchmark::State& state) {
  const auto files = SampleMessages();
  for (auto _ : state)
    for (const auto& file : files) benchmark::DoNotOptimize(ostrel::core::ReadEMLFileViews(file));
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * files.size()));
}
BENCHMARK(BM_ViewsFromOneLoad);

void BM_ViewsFromFiveLoads(benchmark::State& state) {
  const auto files = SampleMessages();
  for (auto _ : state) {
    for (const auto& file : files) {
      benchmark::DoNotOptimize(ostrel::core::ReadEMLFileAttachments(file));
      benchmark::DoNotOptimize(ostrel::core::ReadEMLFileParts(file));
      benchmark::DoNotOptimize(ostrel::core::ReadEMLFileText(file));
      benchmark::DoNotOptimize(ostrel::core::ReadEMLFileOriginal(file));
      benchmark::DoNotOptimize(ostrel::core::ReadEMLFileHTML(file));
    }
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * files.size()));
}
BENCHMARK(BM_ViewsFromFiveLoads);

void BM_ExportAll(benchmark::State& state) {
  const auto files = SampleMessages();
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const path root = pattern;
  long long run = 0;
  for (auto _ : state) {
    const path out = root / std::to_string(run++);
    std::filesystem::create_directory(out);
    benchmark::DoNotOptimize(ostrel::core::ExportMessages(
        files, out, ostrel::core::ekHtml | ostrel::core::ekText | ostrel::core::ekAttachments));
  }
  std::filesystem::remove_all(root);
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * files.size()));
}
BENCHMARK(BM_ExportAll);

void BM_TextFileBytes(benchmark::State& state) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"A line of an ordinary message text, with a Gr\u00FC\u00DF here.\n";
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::core::TextFileBytes(text));
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_TextFileBytes);

}  // namespace

BENCHMARK_MAIN();
