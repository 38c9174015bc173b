#pragma once
// The options that inspect, export and search share for working through many messages: how many
// workers, where the list of files comes from, and whether progress and the summary are shown.
// Parsed here once, so the commands accept and explain them alike.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/message_ref.h"
#include "cli/commands.h"

namespace ostrel::cli {

struct TBatchOptions {
  unsigned jobs = 0;           // 0: every processor the process may run on
  bool haveFilesFrom = false;
  std::string filesFrom;       // a file of paths, or "-" for standard input
  bool nullSeparated = false;  // the list's paths end with NUL instead of LF
  bool quiet = false;          // neither progress nor summary
};

class TCommandLine;

// Adds the batch options to a command's table: "-j, --jobs N", "--files-from FILE", "--null",
// "-q, --quiet", taken into `options` (which must outlive the parse).
void AddBatchOptions(TCommandLine& commandLine, TBatchOptions& options);

// The messages to work on: the PATH arguments (folders scanned as "Add Folder" scans them), then the
// paths of the --files-from list in its order. A list entry that is a folder is scanned too; empty
// entries are skipped. Raises std::runtime_error naming the list when it cannot be read.
std::vector<std::filesystem::path> CollectMessagePaths(const std::vector<std::string>& paths,
                                                       const TBatchOptions& options);

// CollectMessagePaths with every archive (an mbox or PST file, told by its content) replaced by its
// messages, and an argument "archive.mbox#12" or "archive.pst#Inbox/Projects#7" that names no file
// taken as that one message. An archive that cannot be read is reported on stderr as
// "ostrel-cli <command>: <file and reason>" and counted in `failures`; the others go on. While a
// large archive is indexed a progress line is shown on a terminal (not with --quiet).
std::vector<core::TMessageRef> CollectMessages(const std::vector<std::string>& paths, const TBatchOptions& options,
                                               const std::string& command, std::size_t& failures);

// Whether a command has something to work on: PATH arguments or a list.
inline bool HasInput(const std::vector<std::string>& paths, const TBatchOptions& options) {
  return !paths.empty() || options.haveFilesFrom;
}

}  // namespace ostrel::cli
