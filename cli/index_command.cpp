// ostrel-cli index: builds or updates the full-text index of files, folders and archives.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"
#include "index/document_readers.h"
#include "index/indexer.h"

namespace ostrel::cli {

namespace {

constexpr const char* kIndexDescription =
    "Builds the full-text index of messages, or brings it up to date: the subject, the names and\n"
    "addresses, the text, attachment names and the text inside attachments (text, HTML, PDF, DOCX,\n"
    "ODT...). A file is read again only when its size or modification time changed; files that are\n"
    "gone from the folders given leave the index. An interrupted run keeps what it committed and the\n"
    "next run goes on from there. Maildir folders (cur/ and new/) are read too.\n"
    "The index is ~/.local/share/ostrel/index (XDG data home) unless --index names another folder.\n"
    "Search it with 'ostrel-cli find QUERY'.\n";
constexpr const char* kIndexStatus =
    "Exit status: 0 when every message was read, 1 when one could not be (the others are indexed),\n"
    "2 for a usage error.\n";

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The entries of --files-from as they are (a folder is walked by the index itself, Maildir
// included). Raises std::runtime_error naming the list when it cannot be read.
std::vector<std::filesystem::path> ReadFileList(const TBatchOptions& batch) {
  FILE* list = batch.filesFrom == "-" ? stdin : std::fopen(batch.filesFrom.c_str(), "rb");
  if (!list) throw std::runtime_error("Cannot read the list " + batch.filesFrom + ": " + std::strerror(errno));
  std::vector<std::filesystem::path> paths;
  std::string entry;
  const int separator = batch.nullSeparated ? '\0' : '\n';
  for (int c; (c = std::fgetc(list)) != EOF;) {
    if (c != separator) {
      entry += static_cast<char>(c);
      continue;
    }
    if (!batch.nullSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) paths.emplace_back(entry);
    entry.clear();
  }
  if (!entry.empty()) paths.emplace_back(entry);
  const bool failed = std::ferror(list) != 0;
  if (list != stdin) std::fclose(list);
  if (failed) throw std::runtime_error("Cannot read the list " + batch.filesFrom);
  return paths;
}

}  // namespace

int RunIndexCommand(const Arguments& arguments) {
  TBatchOptions batch;
  std::string indexFolder;
  std::string commitEvery;
  TCommandLine commandLine("index", "[--index DIR] [options] [PATH...]", kIndexDescription,
                           std::string(kPathsHelp) + "\n" + kIndexStatus);
  commandLine.Value("--index", "DIR", "the index folder (default: the user's data folder, ostrel/index)", indexFolder);
  commandLine.Value("--commit-every", "N", "commit the index every N messages (default 2000)", commitEvery);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> paths;
  if (const auto status = commandLine.Parse(arguments, paths)) return *status;
  if (!HasInput(paths, batch)) return commandLine.UsageError("no PATH given (nor --files-from)");

  index::IndexOptions options;
  options.jobs = batch.jobs;
  if (!commitEvery.empty()) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(commitEvery.c_str(), &end, 10);
    if (*end != '\0' || value == 0 || commitEvery[0] == '-') {
      return commandLine.UsageError("--commit-every takes a number of messages above 0, not '" + commitEvery + "'");
    }
    options.commitEvery = static_cast<std::size_t>(value);
  }
  // The inputs: the PATH arguments and the entries of --files-from, as every command reads them
  // (folders stay folders: the index walks them itself, Maildir included).
  std::vector<std::filesystem::path> inputs;
  for (const std::string& path : paths) inputs.emplace_back(path);
  if (batch.haveFilesFrom) {
    for (auto& path : ReadFileList(batch)) inputs.push_back(std::move(path));
  }

  const std::filesystem::path folder = indexFolder.empty() ? index::DefaultIndexFolder() : std::filesystem::path(indexFolder);
  const bool terminal = !batch.quiet && ::isatty(STDERR_FILENO) == 1;
  const auto start = std::chrono::steady_clock::now();
  auto lastDraw = start;
  bool shown = false;
  const auto clearLine = [&] {
    if (shown) std::fputs("\r\033[K", stderr);
    shown = false;
  };
  options.stopRequested = [] { return StopSignal() != 0; };
  options.onProgress = [&](const index::IndexProgress& progress) {
    if (!terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw < std::chrono::milliseconds(200)) return;
    lastDraw = now;
    const double seconds = Seconds(start);
    std::string line = "index: ";
    if (progress.messagesTotal == 0) {
      line += std::to_string(progress.filesSeen) + " files looked at";
    } else {
      line += std::to_string(progress.messagesDone) + "/" + std::to_string(progress.messagesTotal) + " messages, " +
              Megabytes(progress.bytesDone);
      if (seconds > 0.5) line += ", " + Megabytes(static_cast<std::uint64_t>(progress.bytesDone / seconds)) + "/s";
    }
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    shown = true;
  };
  options.onFailure = [&](const std::string& text) {
    clearLine();
    std::fprintf(stderr, "ostrel-cli index: %s\n", TerminalText(text).c_str());
  };

  std::string missingReaders;
  if (!batch.quiet && !index::DocumentReadersAvailable(&missingReaders)) {
    std::fprintf(stderr, "ostrel-cli index: PDF and Office attachments are indexed by their names only: %s\n",
                 TerminalText(missingReaders).c_str());
  }
  const index::IndexSummary summary = index::UpdateIndex(folder, inputs, options);
  clearLine();
  if (!batch.quiet) {
    std::fprintf(stderr,
                 "index: %zu messages indexed (%s) from %zu files, %zu files unchanged, %zu removed "
                 "(%zu messages), %zu failures, %zu messages in %s, %.1f s\n",
                 summary.messagesAdded, Megabytes(summary.bytes).c_str(), summary.filesIndexed, summary.filesUnchanged,
                 summary.filesRemoved, summary.messagesRemoved, summary.failures, summary.documents,
                 TerminalText(folder.string()).c_str(), Seconds(start));
  }
  if (summary.stopped && StopSignal() != 0) {
    std::fprintf(stderr, "ostrel-cli index: stopped; what was indexed is kept, and the next run goes on from there\n");
    throw TStopRequested{StopSignal()};
  }
  return summary.failures == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
