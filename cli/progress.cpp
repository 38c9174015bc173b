#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "app/core/file_scan.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"

namespace ostrel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::string Duration(double seconds) {
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TProgress::TProgress(std::string command, const std::vector<core::TMessageRef>& messages,
                     const TBatchOptions& options)
    : TProgress(std::move(command), messages, options, ::isatty(STDERR_FILENO) == 1) {}

TProgress::TProgress(std::string command, const std::vector<core::TMessageRef>& messages,
                     const TBatchOptions& options, bool terminal)
    : FCommand(std::move(command)), FMessages(messages), FOptions(options), FTerminal(terminal && !options.quiet),
      FStart(std::chrono::steady_clock::now()), FLastDraw(FStart) {}

TProgress::~TProgress() { Clear(); }

core::TWorkerOptions TProgress::Workers(std::size_t resultsPerJob) {
  core::TWorkerOptions workers;
  workers.jobs = FOptions.jobs;
  workers.window = resultsPerJob * (workers.jobs == 0 ? core::AvailableCores() : workers.jobs);
  workers.stopRequested = [] { return StopSignal() != 0; };
  workers.onProgress = [this](const core::TBatchProgress& progress) { Redraw(progress.delivered, false); };
  return workers;
}

void TProgress::MessageRead(std::size_t index) {
  // The messages of an archive count its size once, with its first message.
  if (index > 0 && !FMessages[index].item.empty() && FMessages[index - 1].file == FMessages[index].file) return;
  const std::int64_t size = core::FileSizeOf(FMessages[index].file);
  if (size > 0) FBytes += static_cast<std::uint64_t>(size);
}

void TProgress::Clear() {
  if (!FShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  FShown = false;
}

void TProgress::Redraw(std::size_t done, bool force) {
  if (!FTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - (FShown ? FLastDraw : FStart) < kRedrawInterval) return;  // short runs show nothing
  FLastDraw = now;
  const double seconds = std::chrono::duration<double>(now - FStart).count();
  const double megabytes = static_cast<double>(FBytes) / 1e6;
  std::string line = FCommand + ": " + std::to_string(done) + "/" + std::to_string(FMessages.size()) + " messages";
  char figures[96];
  std::snprintf(figures, sizeof figures, ", %.1f MB, %.1f MB/s", megabytes, seconds > 0 ? megabytes / seconds : 0.0);
  line += figures;
  if (done > 0 && done < FMessages.size())
    line += ", ETA " + Duration(seconds / static_cast<double>(done) * static_cast<double>(FMessages.size() - done));
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  FShown = true;
}

void TProgress::Finish(std::size_t done, std::size_t failures, std::optional<std::size_t> written,
                       std::optional<std::size_t> found) {
  Clear();
  const int signal = StopSignal();
  const bool stopped = signal != 0 && done < FMessages.size();
  if (!FOptions.quiet) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    std::string line = "ostrel-cli " + FCommand + ": " + Count(done, "message", "messages") + " read";
    if (written) line += ", " + Count(*written, "file", "files") + " written";
    if (found) line += ", " + std::to_string(*found) + " found";
    line += ", " + Count(failures, "failure", "failures");
    char time[32];
    std::snprintf(time, sizeof time, ", %.2f s", seconds);
    std::fprintf(stderr, "%s%s\n", line.c_str(), time);
  }
  if (!stopped) return;
  // Where to go on from: the list's position (counting from 1, as "tail -n +N" does) and the path.
  std::fprintf(stderr, "ostrel-cli %s: stopped after %zu of %zu messages; the next is number %zu: %s\n",
               FCommand.c_str(), done, FMessages.size(), done + 1, TerminalText(core::MessageAddress(FMessages[done])).c_str());
  throw TStopRequested{signal};
}

}  // namespace ostrel::cli
