/*
 * Compares source files with the records left by earlier runs and rereads those whose size or
 * modification time differs. A run passes lists from stage to stage: the walk fills FSources, the
 * comparison turns them into FChanged, and the expansion turns those into FUnits, one per message.
 * Workers build documents from the units without touching the database, and a callback stores the
 * results in unit order. A file's record goes in after its last message, so a record with the
 * current signature stands for a finished file. Vanished files are removed last, because that
 * needs the full set of paths seen.
 */
#include "index/indexer.h"

#include <sys/stat.h>
#include <xapian.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/core/archive_messages.h"
#include "app/core/attachment_storage.h"
#include "app/core/data_folder.h"
#include "app/core/file_failure.h"
#include "app/core/message_ref.h"
#include "app/core/ordered_workers.h"
#include "app/core/tnef_parts.h"
#include "index/index_schema.h"
#include "index/message_document.h"
#include "index/source_files.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace ostrel::index {

namespace {

namespace fs = std::filesystem;

struct FileState {
  std::uint64_t size = 0;
  std::string signature;
};

// Follows symbolic links, as stat does. A missing path and a path that is no regular file both
// give no state, and the caller treats them alike.
std::optional<FileState> StateOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Widened to 64 bits before the multiplication: 5 s and 250 ns become 5000000250, more than 32
  // bits can hold.
  const std::int64_t nanoseconds =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return FileState{static_cast<std::uint64_t>(info.st_size), FileSignature(static_cast<std::uint64_t>(info.st_size), nanoseconds)};
}

// A source file that is read again in this run.
struct ChangedFile {
  SourceFile source;
  FileState state;
  std::size_t lastUnit = 0;  // the position of its last message among the units
};

// `file` is a position in FChanged, which keeps its size once units are being made, so workers can
// look it up while documents are stored.
struct Unit {
  IndexedReference reference;
  std::size_t file;
};

// Result of one unit: either `document` is set, or it is empty and `error` holds the text to
// report.
struct Built {
  std::optional<Xapian::Document> document;
  std::uint64_t size = 0;
  std::string error;
};

// Meant for a term that one document carries, such as a file's record term. Posting lists run in
// id order, so with several documents the lowest id would come back.
std::optional<Xapian::docid> FirstDocument(Xapian::Database& database, const std::string& term) {
  const auto it = database.postlist_begin(term);
  if (it == database.postlist_end(term)) return std::nullopt;
  return *it;
}

// A bare prefix comparison would take "/mailbox/x" for a child of "/mail", so the character after
// the prefix must be a slash: in "/mail/x" it stands at position 5. A folder is not below itself.
// `folder` must have no trailing slash, except for the root, which is handled first.
bool IsBelow(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Runs on a worker, so it reads its arguments, fills locals and leaves the database alone. A
// std::exception becomes `error` here, so one unreadable message does not end the batch.
Built BuildUnit(const Unit& unit, const ChangedFile& file) {
  Built built;
  try {
    mail::TMailMessage message;
    core::KeepAttachments(message, core::TAttachmentKeeping::Memory);
    const core::TMessageRef ref{unit.reference.path, unit.reference.item};
    // An empty item means that the file itself is the message; otherwise the item picks one
    // message out of an archive.
    if (unit.reference.item.empty()) {
      built.size = file.state.size;
      core::LoadMessageInto(message, ref, core::TAttachmentKeeping::Memory);
    } else {
      std::string bytes = core::ArchiveMessageBytes(ref);
      // Taken before the move below, after which the string's size is unspecified.
      built.size = bytes.size();
      mail::TMailMemoryStream stream(std::move(bytes));
      message.LoadFromStream(stream, false);
      core::ExpandTnefParts(message);
    }
    MessageContext context;
    context.reference = unit.reference;
    context.size = static_cast<std::int64_t>(built.size);
    // This signature was taken before the file was read. If the file changes in between, the next
    // run sees a different one and reads it again.
    context.sourceSignature = file.state.signature;
    context.folders = FolderNamesOf(unit.reference);
    built.document = BuildMessageDocument(message, context);
  } catch (const std::exception& error) {
    built.error = core::ReadFailure(unit.reference.item.empty() ? unit.reference.path
                                                                : ReferenceAddress(unit.reference),
                                    error)
                      .text;
  }
  return built;
}

class IndexRun {
 public:
  IndexRun(const fs::path& folder, const IndexOptions& options) : FOptions(options) {
    const std::string name = folder.string();
    try {
      // The index holds the words of private mail: a folder made here is the owner's alone.
      std::error_code error;
      // create_directories returns true when it made the folder, so a folder that was already
      // there keeps its mode.
      if (!fs::exists(folder, error) && fs::create_directories(folder, error)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
      }
      FDatabase = Xapian::WritableDatabase(name, Xapian::DB_CREATE_OR_OPEN);
    } catch (const Xapian::DatabaseLockError&) {
      // Caught ahead of Xapian::Error, its base class; in the other order a held lock would be
      // reported as a general failure to open.
      throw IndexError("The index " + name + " is being updated by another process");
    } catch (const Xapian::Error& error) {
      throw IndexError("Cannot open the index " + name + ": " + error.get_description());
    }
    if (FOptions.commitEvery == 0) FOptions.commitEvery = 1;
  }

  // Each stage needs the result of the one before, and a stop skips whatever remains from the
  // expansion on. The commit at the end still happens then, which keeps the messages stored so
  // far.
  IndexSummary Run(const std::vector<fs::path>& inputs) {
    try {
      Walk(inputs);
      FindChanged();
      if (!Stopped()) Expand();
      if (!Stopped()) IndexUnits();
      if (!Stopped()) RemoveVanished();
      FDatabase.set_metadata("ostrel-index-version", "1");
      FDatabase.commit();
      // File records are documents too and have to be taken off: 40 messages from 3 files make 43
      // documents, less 3 with the record mark.
      FSummary.documents = FDatabase.get_doccount() - FDatabase.get_termfreq(prefix::kRecordMark);
    } catch (const Xapian::Error& error) {
      throw IndexError("Cannot update the index: " + error.get_description());
    }
    return FSummary;
  }

 private:
  // Once true it stays true and the callback is not polled here again, so a later stage cannot
  // start because the callback changed its answer.
  bool Stopped() {
    if (!FSummary.stopped && FOptions.stopRequested && FOptions.stopRequested()) FSummary.stopped = true;
    return FSummary.stopped;
  }

  void Failure(const std::string& text) {
    ++FSummary.failures;
    if (FOptions.onFailure) FOptions.onFailure(text);
  }

  void Progress() {
    if (FOptions.onProgress) FOptions.onProgress(FProgress);
  }

  void Walk(const std::vector<fs::path>& inputs) {
    for (const fs::path& input : inputs) {
      std::error_code error;
      // A path that is no directory, or does not exist, counts as a named file. That lets
      // RemoveVanished match a deleted file with its record.
      if (fs::is_directory(input, error)) FWalkedFolders.push_back(NormalPath(input));
      else FNamedFiles.insert(NormalPath(input));
      const bool completed = WalkSources(input, [&](const SourceFile& source) {
        // Overlapping inputs, such as a folder and a file inside it, give the same path twice; the
        // first one counts.
        if (FSeen.insert(source.path).second) {
          FSources.push_back(source);
          ++FProgress.filesSeen;
          if (FProgress.filesSeen % 512 == 0) {
            Progress();
            if (Stopped()) return false;
          }
        }
        return true;
      });
      if (!completed) return;
    }
  }

  void FindChanged() {
    std::vector<SourceFile> sources = std::move(FSources);
    for (const SourceFile& source : sources) {
      const auto state = StateOf(source.path);
      if (!state) {
        // Forgetting the path lets RemoveVanished treat the file as missing although the walk came
        // across it.
        FSeen.erase(source.path);
        // A named file that has a record is dropped by RemoveVanished. Without a record there is
        // nothing to drop, so the caller is told instead.
        if (FNamedFiles.count(source.path) && !FDatabase.term_exists(FileRecordTerm(source.path))) {
          Failure("Cannot read " + source.path + ": no such file");
        }
        continue;
      }
      ++FSummary.filesSeen;
      const auto record = FirstDocument(FDatabase, FileRecordTerm(source.path));
      if (record && FDatabase.get_document(*record).get_value(slot::kSource) == state->signature) {
        ++FSummary.filesUnchanged;
        ++FProgress.filesUnchanged;
        continue;
      }
      FChanged.push_back(ChangedFile{source, *state, 0});
    }
    // The walk counted each path it found; from here on the figure leaves out those without a
    // state.
    FProgress.filesSeen = FSummary.filesSeen;
    Progress();
  }

  // Drops the messages a changed file had in the index under another signature, and turns each
  // changed file into its messages (those not already in the index under this signature).
  void Expand() {
    for (std::size_t f = 0; f < FChanged.size(); ++f) {
      ChangedFile& file = FChanged[f];
      const std::string group = GroupTerm(file.source.path);
      // Ids are gathered first so that the posting list does not change while it is being read.
      std::vector<Xapian::docid> stale;
      for (auto it = FDatabase.postlist_begin(group); it != FDatabase.postlist_end(group); ++it) {
        // A message that already has the current signature comes from a run that ended before the
        // file's record was written. It stays, and its identity term makes the loop below skip it.
        if (FDatabase.get_document(*it).get_value(slot::kSource) != file.state.signature) stale.push_back(*it);
      }
      for (const Xapian::docid id : stale) FDatabase.delete_document(id);

      std::vector<IndexedReference> references;
      if (file.source.maildir) {
        references.push_back({SourceKind::Maildir, file.source.path, {}});
      } else {
        const core::TArchiveKind kind = core::ArchiveKindOf(file.source.path);
        if (kind == core::TArchiveKind::None) {
          references.push_back({SourceKind::File, file.source.path, {}});
        } else {
          try {
            for (const auto& ref : core::MessagesInFile(file.source.path)) {
              const SourceKind itemKind = ref.item.empty() ? SourceKind::File
                                          : kind == core::TArchiveKind::Pst ? SourceKind::Pst
                                                                             : SourceKind::Mbox;
              references.push_back({itemKind, file.source.path, ref.item});
            }
          } catch (const std::exception& error) {
            Failure(core::ReadFailure(file.source.path, error).text);
          }
        }
      }
      const std::size_t before = FUnits.size();
      for (auto& reference : references) {
        if (FDatabase.term_exists(IdentityTerm(reference))) {
          ++FSummary.messagesSkipped;
          continue;
        }
        FUnits.push_back(Unit{std::move(reference), f});
      }
      if (FUnits.size() == before) {
        WriteRecord(file);  // nothing left to read: the file is done
      } else {
        // Units of one file lie next to each other: if the first file gives 3 units and the second
        // 2, their last units are 2 and 4.
        file.lastUnit = FUnits.size() - 1;
      }
      if (Stopped()) return;
    }
  }

  void WriteRecord(const ChangedFile& file) {
    Xapian::Document record;
    record.set_data(file.source.path);
    record.add_boolean_term(FileRecordTerm(file.source.path));
    record.add_boolean_term(prefix::kRecordMark);
    record.add_value(slot::kSource, file.state.signature);
    // Replaces the former record or adds the first one. A record has no group term, so counting or
    // deleting a file's messages by group does not touch it.
    FDatabase.replace_document(FileRecordTerm(file.source.path), record);
    ++FSummary.filesIndexed;
  }

  void IndexUnits() {
    FProgress.messagesTotal = FUnits.size();
    core::TWorkerOptions workers;
    workers.jobs = FOptions.jobs;
    workers.stopRequested = FOptions.stopRequested;
    workers.onProgress = [&](const core::TBatchProgress&) { Progress(); };
    std::size_t sinceCommit = 0;
    // The first callback builds and the second stores. The second depends on index order, since a
    // file counts as finished when its last unit arrives.
    const core::TBatchRunStatus status = core::RunInOrderWithResults<Built>(
        FUnits.size(), workers,
        [&](std::size_t index, core::TOrderedTurn&) { return BuildUnit(FUnits[index], FChanged[FUnits[index].file]); },
        [&](std::size_t index, Built&& built) {
          const Unit& unit = FUnits[index];
          if (built.document) {
            FDatabase.replace_document(IdentityTerm(unit.reference), *built.document);
            ++FSummary.messagesAdded;
            FSummary.bytes += built.size;
            FProgress.bytesDone += built.size;
            if (++sinceCommit >= FOptions.commitEvery) {
              FDatabase.commit();
              sinceCommit = 0;
            }
          } else {
            Failure(built.error);
          }
          const ChangedFile& file = FChanged[unit.file];
          // Comes after the message is stored, so no commit can hold the record without it. If the
          // run dies between the two, the next one finds all the messages present and just writes
          // the record.
          if (file.lastUnit == index) WriteRecord(file);
          ++FProgress.messagesDone;
          Progress();
          return true;
        });
    if (status.stopped) FSummary.stopped = true;
  }

  // Needs a completed walk: after a stop, files not reached yet would look deleted. Records
  // outside this run's inputs stay, so a run over "/mail/a" leaves "/mail/b/1" alone.
  void RemoveVanished() {
    std::vector<std::pair<Xapian::docid, std::string>> vanished;
    for (auto it = FDatabase.postlist_begin(prefix::kRecordMark); it != FDatabase.postlist_end(prefix::kRecordMark); ++it) {
      const std::string path = FDatabase.get_document(*it).get_data();
      if (FSeen.count(path)) continue;
      bool gone = FNamedFiles.count(path) > 0;
      for (const std::string& folder : FWalkedFolders) gone = gone || IsBelow(path, folder);
      if (gone) vanished.emplace_back(*it, path);
    }
    for (const auto& [record, path] : vanished) {
      const std::string group = GroupTerm(path);
      // Read before the deletion, which would bring the count to zero.
      FSummary.messagesRemoved += FDatabase.get_termfreq(group);
      // Deleting by term removes every document that carries it, here all messages of the file.
      FDatabase.delete_document(group);
      FDatabase.delete_document(record);
      ++FSummary.filesRemoved;
    }
  }

  IndexOptions FOptions;
  Xapian::WritableDatabase FDatabase;
  IndexSummary FSummary;
  IndexProgress FProgress;
  std::vector<std::string> FWalkedFolders;
  std::unordered_set<std::string> FNamedFiles;
  // Paths found by the walk, less those FindChanged got no state for.
  std::unordered_set<std::string> FSeen;
  std::vector<SourceFile> FSources;
  std::vector<ChangedFile> FChanged;
  std::vector<Unit> FUnits;
};

}  // namespace

IndexSummary UpdateIndex(const fs::path& indexFolder, const std::vector<fs::path>& inputs, const IndexOptions& options) {
  IndexRun run(indexFolder, options);
  return run.Run(inputs);
}

fs::path DefaultIndexFolder() { return core::UserDataHome() / "ostrel" / "index"; }

}  // namespace ostrel::index
