#include "cli/batch_options.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

#include <chrono>
#include <system_error>

#include "app/core/archive_messages.h"
#include "app/core/ordered_workers.h"
#include "cli/command_line.h"
#include "cli/message_paths.h"
#include "cli/terminal_text.h"

namespace ostrel::cli {

namespace {

bool ParseJobs(const std::string& text, unsigned& jobs) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::stoul(text);
  if (value < 1 || value > 4096) return false;
  jobs = static_cast<unsigned>(value);
  return true;
}

}  // namespace

void AddBatchOptions(TCommandLine& commandLine, TBatchOptions& options) {
  commandLine.Option({"--jobs", "-j", "N",
                      "read N messages at a time (default: the number of processors this\n"
                      "program may use); the output is the same for every N",
                      [&options](const std::string& value) {
                        if (ParseJobs(value, options.jobs)) return std::string();
                        return "--jobs needs a number from 1 to 4096, not '" + TerminalText(value) + "'";
                      }});
  commandLine.Option({"--files-from", "", "FILE", "also take the paths listed in FILE, one a line ('-': standard input)",
                      [&options](const std::string& value) {
                        if (value.empty()) return std::string("--files-from needs a file ('-' for standard input)");
                        options.haveFilesFrom = true;
                        options.filesFrom = value;
                        return std::string();
                      }});
  commandLine.Flag("--null", "the list's paths end with a NUL character (as find -print0 writes)",
                   options.nullSeparated);
  commandLine.Flag("--quiet", "no progress line and no summary on stderr", options.quiet, "-q");
}

std::vector<std::filesystem::path> CollectMessagePaths(const std::vector<std::string>& paths,
                                                       const TBatchOptions& options) {
  std::vector<std::string> all = paths;
  if (options.haveFilesFrom) {
    const bool standardInput = options.filesFrom == "-";
    std::FILE* list = standardInput ? stdin : std::fopen(options.filesFrom.c_str(), "rbe");
    if (list == nullptr)
      throw std::runtime_error("cannot read the list " + options.filesFrom + ": " + std::strerror(errno));
    const int separator = options.nullSeparated ? '\0' : '\n';
    char* line = nullptr;
    std::size_t capacity = 0;
    for (ssize_t length; (length = ::getdelim(&line, &capacity, separator, list)) > 0;) {
      std::size_t size = static_cast<std::size_t>(length);
      if (line[size - 1] == static_cast<char>(separator)) --size;  // the last entry may lack it
      if (size > 0) all.emplace_back(line, size);
    }
    std::free(line);
    const bool failed = std::ferror(list) != 0;
    const int readError = errno;
    if (!standardInput) std::fclose(list);
    if (failed)
      throw std::runtime_error("cannot read the list " + options.filesFrom + ": " + std::strerror(readError));
  }
  return CollectMessagePaths(all);
}

namespace {

// "ostrel-cli export: indexing archive.mbox, 310 of 1024 MB" redrawn at most five times a second.
core::TArchiveProgress IndexingProgress(const std::string& command, const std::filesystem::path& file, bool shown) {
  if (!shown) return {};
  auto last = std::make_shared<std::chrono::steady_clock::time_point>();
  const std::string name = TerminalText(file.string());
  return [=](std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - *last < std::chrono::milliseconds(200)) return true;
    *last = now;
    if (total > 0) {
      std::fprintf(stderr, "\r\033[Kostrel-cli %s: indexing %s, %llu of %llu MB", command.c_str(), name.c_str(),
                   static_cast<unsigned long long>(done >> 20), static_cast<unsigned long long>(total >> 20));
    } else {
      std::fprintf(stderr, "\r\033[Kostrel-cli %s: indexing %s, %llu messages", command.c_str(), name.c_str(),
                   static_cast<unsigned long long>(done));
    }
    std::fflush(stderr);
    return true;
  };
}

}  // namespace

std::vector<core::TMessageRef> CollectMessages(const std::vector<std::string>& paths, const TBatchOptions& options,
                                               const std::string& command, std::size_t& failures) {
  const bool terminal = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  const std::vector<std::filesystem::path> files = CollectMessagePaths(paths, options);
  // What one path gives: its messages, or why the archive it holds cannot be read.
  struct TFound {
    std::vector<core::TMessageRef> messages;
    std::string failure;
  };
  // Telling an archive from a message opens every file, so the workers look at the files too; the
  // list keeps their order.
  const auto look = [&](std::size_t index, core::TOrderedTurn&) {
    const std::filesystem::path& file = files[index];
    TFound found;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
      if (auto address = core::ParseMessageAddress(file.string())) {
        found.messages.push_back(std::move(*address));
        return found;
      }
    }
    try {
      found.messages = core::MessagesInFile(file, IndexingProgress(command, file, terminal));
    } catch (const core::EFileFailure& failure) {
      found.failure = failure.what();
    }
    return found;
  };
  std::vector<core::TMessageRef> messages;
  messages.reserve(files.size());
  const auto add = [&](std::size_t, TFound&& found) {
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!found.failure.empty()) {
      ++failures;
      std::fprintf(stderr, "ostrel-cli %s: %s\n", command.c_str(), TerminalText(found.failure).c_str());
    }
    messages.insert(messages.end(), std::make_move_iterator(found.messages.begin()),
                    std::make_move_iterator(found.messages.end()));
    return true;
  };
  core::TWorkerOptions workers;
  workers.jobs = options.jobs;
  // A look at a file takes microseconds: a long window lets the workers go on while the list is
  // taken in batches, instead of waiting for it a file at a time.
  workers.window = 256;
  core::RunInOrderWithResults<TFound>(files.size(), workers, look, add);
  return messages;
}

}  // namespace ostrel::cli
