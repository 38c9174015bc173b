#pragma once
// Brings an index up to date with a set of files, folders and archives.
//
// Incremental: a source file (a message file, an mbox, a PST) whose size and modification time
// equal those of its record in the index is not opened at all. A changed file loses its old
// messages and is read again; a file without a record (new, or cut short by an interruption) is
// read, and the messages the interrupted run already committed for it are kept and skipped.
// Removed files leave the index: a file recorded below a folder of this run that the walk no
// longer finds, and a file named in this run that no longer exists.
//
// Interruptions lose at most the last `commitEvery` messages: the index is committed every
// `commitEvery` messages and at the end; a file's record is written with its last message, so an
// interrupted file is picked up again by the next run.
//
// Messages are read and turned into documents on `jobs` workers; only the calling thread writes
// the database. One writer at a time: a second run on the same index raises IndexError "…is being
// updated by another process".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::index {

class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IndexProgress {
  std::size_t filesSeen = 0;       // source files found so far
  std::size_t filesUnchanged = 0;
  std::size_t messagesTotal = 0;   // messages to index (known once the changed files are opened)
  std::size_t messagesDone = 0;
  std::uint64_t bytesDone = 0;     // Internet-message bytes of the messages done
};

struct IndexOptions {
  unsigned jobs = 1;                   // 0: every processor
  std::size_t commitEvery = 2000;      // messages between commits (at least 1)
  // Polled between messages, from any thread: true stops after the messages being read (they are
  // written and committed).
  std::function<bool()> stopRequested;
  // On the calling thread, after each message and while files are looked at.
  std::function<void(const IndexProgress&)> onProgress;
  // A file or message that cannot be read: its text names it and the reason. Never stops the run.
  std::function<void(const std::string&)> onFailure;
};

struct IndexSummary {
  std::size_t filesSeen = 0;
  std::size_t filesUnchanged = 0;
  std::size_t filesIndexed = 0;       // read again (new or changed) and finished
  std::size_t filesRemoved = 0;
  std::size_t messagesAdded = 0;
  std::size_t messagesSkipped = 0;    // already in the index from an interrupted run
  std::size_t messagesRemoved = 0;
  std::size_t failures = 0;
  std::uint64_t bytes = 0;
  bool stopped = false;
  std::size_t documents = 0;          // messages in the index afterwards
};

// Updates (or creates) the index in `indexFolder` from `inputs` (files and folders, walked as
// source_files.h says). A folder it creates gets mode 0700: the index holds the words of the mail.
// Raises IndexError when the index cannot be opened or written.
IndexSummary UpdateIndex(const std::filesystem::path& indexFolder, const std::vector<std::filesystem::path>& inputs,
                         const IndexOptions& options = {});

// The default index folder: the user's data home + "ostrel/index".
std::filesystem::path DefaultIndexFolder();

}  // namespace ostrel::index
