#pragma once
// What a batch command shows on stderr besides its errors: while it works, one progress line
// ("export: 1200/2000 messages, 310.5 MB, 45.2 MB/s, ETA 0:02") redrawn in place at most five times
// a second, only when stderr is a terminal; at the end one summary line ("export: 2000 messages
// read, 5400 files written, 3 failures, 1.9 s"), also when it is not. --quiet silences both.
//
// It also connects the command to the workers: their number, the stop on Ctrl-C (no message is
// started after the signal; those started are finished), and where the run stopped.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/message_ref.h"
#include "app/core/ordered_workers.h"
#include "cli/batch_options.h"

namespace ostrel::cli {

class TProgress {
 public:
  TProgress(std::string command, const std::vector<core::TMessageRef>& messages, const TBatchOptions& options);
  // Forces the progress line on or off (tests; the default follows isatty(stderr)).
  TProgress(std::string command, const std::vector<core::TMessageRef>& messages, const TBatchOptions& options,
            bool terminal);
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // The workers for the command: its --jobs, the stop on a signal, the progress line. A command whose
  // result per message is small lets `resultsPerJob` results per job wait behind a slow message
  // (0: the workers' own default).
  core::TWorkerOptions Workers(std::size_t resultsPerJob = 0);

  // Message `index` was read (its size counts as read); on the calling thread, in list order.
  void MessageRead(std::size_t index);
  // Removes the progress line so that an error can be printed on a clean line.
  void Clear();

  // The end of the run, after `done` messages in list order: prints the summary ("files written"
  // when `written` is given, "found" when `found` is), then, when a signal stopped the run before
  // the end, where it stopped, and raises TStopRequested for main().
  void Finish(std::size_t done, std::size_t failures, std::optional<std::size_t> written = {},
              std::optional<std::size_t> found = {});

 private:
  void Redraw(std::size_t done, bool force);

  std::string FCommand;
  const std::vector<core::TMessageRef>& FMessages;
  TBatchOptions FOptions;
  bool FTerminal;
  bool FShown = false;
  std::uint64_t FBytes = 0;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDraw;
};

}  // namespace ostrel::cli
