// Keeping an index up to date: unchanged files are not read again, changed files are, removed files
// leave, an interrupted run keeps what it committed and the next run resumes; several indexes are
// searched as one.

#include <gtest/gtest.h>
#include <xapian.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "index/indexer.h"
#include "index/index_search.h"
#include "tests/index/index_fixture.h"
#include "tests/support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

// Runs index::UpdateIndex over small message files in a scratch folder, then checks both the
// counters it returns and what a search finds afterwards. The helpers write those files, and a
// word in the body, often "walrus", is what the queries look for. Tests of changes run the update
// again on the same index folder, since the later run is judged against what the earlier one
// stored. A search is opened after the updates it is meant to see. The later tests join several
// indexes in one search, one of them served over TCP.
std::string Simple(const std::string& subject, const std::string& body) {
  return MessageText({"Alice <alice@example.com>", "bob@example.org", subject, "Sat, 10 Feb 2024 10:00:00 +0000", body, {}, ""});
}

// Numbers the messages from 1 in subject and body, so one query can pick out one message: Mbox(3,
// "walrus") has the bodies "walrus number1" to "walrus number3".
std::string Mbox(int count, const std::string& word) {
  std::string mbox;
  for (int i = 1; i <= count; ++i) {
    mbox += "From alice@example.com Sat Feb 10 10:00:00 2024\n";
    std::string text = Simple("Message " + std::to_string(i), word + " number" + std::to_string(i));
    // Turns CR LF into the bare LF used by the separator lines. After an erase, `at` is the place
    // of the LF that followed, so the next find goes on from there; the loop's step is empty
    // because the condition itself moves `at`.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    // The added newline makes sure that the next "From " separator starts a line of its own,
    // whatever the message text ends with.
    mbox += text + "\n";
  }
  return mbox;
}

// Moves the modification time so a rewrite of the same size is seen as a change on any file system.
void Touch(const fs::path& path, int seconds) {
  // Counts from the file's present time, not from the clock, so it must come after the write,
  // which sets that time anew.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

TEST(UpdateIndex, UnchangedFilesAreNotReadAgain) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "mail");
  for (const char* name : {"a.eml", "b.eml", "c.eml"}) WriteFileBytes(folder.Path() / "mail" / name, Simple(name, "walrus"));
  const fs::path indexFolder = folder.Path() / "index";
  const auto first = index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  EXPECT_EQ(first.messagesAdded, 3u);
  EXPECT_EQ(first.filesIndexed, 3u);
  // The words of private mail are the owner's alone.
  EXPECT_EQ(fs::status(indexFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  // Nothing on disk has changed, so this run adds no message, yet `documents` is still 3: it is
  // the total held by the index, not the work of one run.
  const auto second = index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  EXPECT_EQ(second.filesSeen, 3u);
  EXPECT_EQ(second.filesUnchanged, 3u);
  EXPECT_EQ(second.messagesAdded, 0u);
  EXPECT_EQ(second.documents, 3u);
}

TEST(UpdateIndex, ChangedFileIsReadAgainAndLosesItsOldWords) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "mail");
  const fs::path changed = folder.Path() / "mail" / "changed.eml";
  WriteFileBytes(changed, Simple("first", "walrus"));
  WriteFileBytes(folder.Path() / "mail" / "other.eml", Simple("other", "walrus"));
  const fs::path indexFolder = folder.Path() / "index";
  index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  WriteFileBytes(changed, Simple("first", "narwhal"));  // same size, other word
  Touch(changed, 5);
  const auto summary = index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  // One file is left alone and one read again. The total stays at 2 because the new version
  // replaces the old document; were it added beside it, there would be 3.
  EXPECT_EQ(summary.filesUnchanged, 1u);
  EXPECT_EQ(summary.filesIndexed, 1u);
  EXPECT_EQ(summary.documents, 2u);
  index::IndexSearch search({indexFolder.string()});
  EXPECT_EQ(HitNames(search, "narwhal"), (std::set<std::string>{"changed.eml"}));
  EXPECT_EQ(HitNames(search, "walrus"), (std::set<std::string>{"other.eml"}));
}

TEST(UpdateIndex, RemovedFilesLeaveTheIndex) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "mail" / "sub");
  WriteFileBytes(folder.Path() / "mail" / "keep.eml", Simple("keep", "walrus"));
  WriteFileBytes(folder.Path() / "mail" / "sub" / "gone.eml", Simple("gone", "walrus"));
  WriteFileBytes(folder.Path() / "archive.mbox", Mbox(3, "walrus"));
  WriteFileBytes(folder.Path() / "named.eml", Simple("named", "walrus"));
  const fs::path indexFolder = folder.Path() / "index";
  // One input of each kind: a folder walked with its subfolders, an archive and a single file.
  // They give 2 + 3 + 1 = 6 documents.
  const std::vector<fs::path> inputs = {folder.Path() / "mail", folder.Path() / "archive.mbox", folder.Path() / "named.eml"};
  EXPECT_EQ(index::UpdateIndex(indexFolder, inputs).documents, 6u);

  fs::remove(folder.Path() / "mail" / "sub" / "gone.eml");
  fs::remove(folder.Path() / "archive.mbox");
  // The inputs still name archive.mbox, which is gone. As the index knows the file, this counts as
  // a removal and not as a failure. Two files leave with four messages: one from gone.eml and
  // three from the archive.
  const auto summary = index::UpdateIndex(indexFolder, inputs);
  EXPECT_EQ(summary.filesRemoved, 2u);
  EXPECT_EQ(summary.messagesRemoved, 4u);
  EXPECT_EQ(summary.failures, 0u);
  index::IndexSearch search({indexFolder.string()});
  EXPECT_EQ(HitNames(search, "walrus"), (std::set<std::string>{"keep.eml", "named.eml"}));

  // A run over other paths leaves files it was not asked about alone.
  fs::create_directories(folder.Path() / "elsewhere");
  WriteFileBytes(folder.Path() / "elsewhere" / "new.eml", Simple("new", "walrus"));
  // The two messages that were left plus the new one make 3, although neither keep.eml nor
  // named.eml is among this run's inputs.
  const auto other = index::UpdateIndex(indexFolder, {folder.Path() / "elsewhere"});
  EXPECT_EQ(other.filesRemoved, 0u);
  EXPECT_EQ(other.documents, 3u);
}

TEST(UpdateIndex, ChangedMboxIsReadAgainWhole) {
  ScratchFolder folder;
  const fs::path mbox = folder.Path() / "archive.mbox";
  WriteFileBytes(mbox, Mbox(3, "walrus"));
  const fs::path indexFolder = folder.Path() / "index";
  EXPECT_EQ(index::UpdateIndex(indexFolder, {mbox}).messagesAdded, 3u);
  WriteFileBytes(mbox, Mbox(4, "walrus"));
  const auto summary = index::UpdateIndex(indexFolder, {mbox});
  // All four messages are added again, not just the new one, and the total is 4 and not 7, so the
  // three earlier documents were replaced.
  EXPECT_EQ(summary.messagesAdded, 4u);
  EXPECT_EQ(summary.documents, 4u);
  index::IndexSearch search({indexFolder.string()});
  // A hit inside an archive is named by the file, a '#' and the message's place in it, counted
  // from 1.
  EXPECT_EQ(HitNames(search, "number4"), (std::set<std::string>{"archive.mbox#4"}));
}

TEST(UpdateIndex, InterruptedRunKeepsWhatItCommittedAndTheNextResumes) {
  ScratchFolder folder;
  const fs::path mbox = folder.Path() / "archive.mbox";
  WriteFileBytes(mbox, Mbox(5, "walrus"));
  const fs::path indexFolder = folder.Path() / "index";
  index::IndexOptions options;
  // A commit after each message makes the state left by the stop exact; with larger batches the
  // number of stored messages would depend on the batch size.
  options.commitEvery = 1;
  std::atomic<std::size_t> done{0};
  options.onProgress = [&](const index::IndexProgress& progress) { done = progress.messagesDone; };
  // Works together with onProgress, which stores the count that is read here: after the first
  // message it is 1 and the run goes on, after the second it is 2 and the run stops. Both
  // callbacks hold `done` by reference, so it must outlive the run.
  options.stopRequested = [&] { return done >= 2; };
  const auto stopped = index::UpdateIndex(indexFolder, {mbox}, options);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.messagesAdded, 2u);
  EXPECT_EQ(stopped.filesIndexed, 0u);  // the archive is not finished: no record
  // Opens the database directly to count what was really committed, independently of the summary.
  EXPECT_EQ(Xapian::Database(indexFolder.string()).get_doccount(), 2u);

  const auto resumed = index::UpdateIndex(indexFolder, {mbox});
  EXPECT_FALSE(resumed.stopped);
  // The two committed messages are passed over and the other three added, 2 + 3 = 5. Now that the
  // archive is finished it gets its record, which is why the run after this one finds it
  // unchanged.
  EXPECT_EQ(resumed.messagesSkipped, 2u);
  EXPECT_EQ(resumed.messagesAdded, 3u);
  EXPECT_EQ(resumed.filesIndexed, 1u);
  EXPECT_EQ(resumed.documents, 5u);
  EXPECT_EQ(index::UpdateIndex(indexFolder, {mbox}).filesUnchanged, 1u);
}

TEST(UpdateIndex, ReportsUnreadableFilesAndGoesOn) {
  ScratchFolder folder;
  WriteFileBytes(folder.Path() / "good.eml", Simple("good", "walrus"));
  std::vector<std::string> failures;
  index::IndexOptions options;
  options.onFailure = [&](const std::string& text) { failures.push_back(text); };
  const auto summary =
      index::UpdateIndex(folder.Path() / "index", {folder.Path() / "good.eml", folder.Path() / "missing.eml"}, options);
  EXPECT_EQ(summary.messagesAdded, 1u);
  // Unlike a vanished file that the index already holds, missing.eml was never indexed, so it is a
  // failure. It does not keep good.eml from being added.
  EXPECT_EQ(summary.failures, 1u);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "Cannot read " + (folder.Path() / "missing.eml").string() + ": no such file");
}

TEST(UpdateIndex, SecondWriterIsToldTheIndexIsBusy) {
  ScratchFolder folder;
  const fs::path indexFolder = folder.Path() / "index";
  // Xapian allows one writer at a time and this object keeps the write lock while it lives, so it
  // has to stay in scope during the update. The empty input list is enough, because the error
  // comes from opening the index.
  Xapian::WritableDatabase holder(indexFolder.string(), Xapian::DB_CREATE_OR_OPEN);
  try {
    index::UpdateIndex(indexFolder, {});
    ADD_FAILURE() << "no error";
  } catch (const index::IndexError& error) {
    EXPECT_EQ(std::string(error.what()), "The index " + indexFolder.string() + " is being updated by another process");
  }
}

TEST(UpdateIndex, MaildirMessagesAreTakenWithTheirFolders) {
  ScratchFolder folder;
  const fs::path maildir = folder.Path() / "Maildir";
  // A Maildir keeps finished messages in cur and new, and unfinished deliveries in tmp. Of the
  // four files written below, the one in tmp must be left out, which gives 3.
  for (const char* sub : {"cur", "new", "tmp", ".Work/cur", ".Work/new", ".Work/tmp"}) fs::create_directories(maildir / sub);
  WriteFileBytes(maildir / "cur" / "1700000000.M1P1.host:2,S", Simple("inbox", "walrus"));
  WriteFileBytes(maildir / "new" / "1700000001.M2P1.host", Simple("fresh", "walrus"));
  WriteFileBytes(maildir / "tmp" / "1700000002.M3P1.host", Simple("partial", "walrus"));
  WriteFileBytes(maildir / ".Work" / "cur" / "1700000003.M4P1.host:2,", Simple("work", "walrus"));
  const auto summary = index::UpdateIndex(folder.Path() / "index", {maildir});
  EXPECT_EQ(summary.messagesAdded, 3u);
  index::IndexSearch search({(folder.Path() / "index").string()});
  // The folder is found without its leading dot and in any letter case, while the file name keeps
  // its flag suffix. The names cur and new are part of the storage layout, so they are not folders
  // to search for.
  EXPECT_EQ(HitNames(search, "folder:work"), (std::set<std::string>{"1700000003.M4P1.host:2,"}));
  EXPECT_EQ(HitNames(search, "folder:cur").size(), 0u);
  const auto hits = search.Search("subject:inbox").hits;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].message.reference.kind, index::SourceKind::Maildir);
}

TEST(IndexSearch, SeveralIndexesAreSearchedAsOne) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "one");
  fs::create_directories(folder.Path() / "two");
  WriteFileBytes(folder.Path() / "one" / "a.eml", Simple("first half", "walrus tusk"));
  WriteFileBytes(folder.Path() / "two" / "b.eml", Simple("second half", "walrus flipper"));
  WriteFileBytes(folder.Path() / "two" / "c.eml", Simple("second half", "seal flipper"));
  index::UpdateIndex(folder.Path() / "index-one", {folder.Path() / "one"});
  index::UpdateIndex(folder.Path() / "index-two", {folder.Path() / "two"});
  index::IndexSearch both({(folder.Path() / "index-one").string(), (folder.Path() / "index-two").string()});
  EXPECT_EQ(both.MessageCount(), 3u);
  EXPECT_EQ(HitNames(both, "walrus"), (std::set<std::string>{"a.eml", "b.eml"}));
  EXPECT_EQ(HitNames(both, "flipper OR tusk"), (std::set<std::string>{"a.eml", "b.eml", "c.eml"}));
  // The field matches b.eml and c.eml, both in the second index, and NOT then takes away c.eml,
  // whose body has the word seal.
  EXPECT_EQ(HitNames(both, "subject:second NOT seal"), (std::set<std::string>{"b.eml"}));
}

// An index served by xapian-tcpsrv (Debian xapian-tools) searched together with a local one.
TEST(IndexSearch, RemoteIndexThroughXapianTcpsrv) {
  const char* server = "/usr/bin/xapian-tcpsrv";
  if (::access(server, X_OK) != 0) GTEST_SKIP() << "xapian-tcpsrv is not installed (Debian xapian-tools)";
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "one");
  fs::create_directories(folder.Path() / "two");
  WriteFileBytes(folder.Path() / "one" / "a.eml", Simple("local", "walrus"));
  WriteFileBytes(folder.Path() / "two" / "b.eml", Simple("remote", "walrus"));
  index::UpdateIndex(folder.Path() / "index-one", {folder.Path() / "one"});
  index::UpdateIndex(folder.Path() / "index-two", {folder.Path() / "two"});
  // Gives test processes running side by side different ports in most cases, within 20000 to
  // 39999: process 45678 gets 20000 + 5678 = 25678.
  const std::string port = std::to_string(20000 + ::getpid() % 20000);
  const std::string served = (folder.Path() / "index-two").string();
  const pid_t child = ::fork();
  // execl returns only when it fails; _exit then ends the child without running the exit handlers
  // it inherited from the test process.
  if (child == 0) {
    ::execl(server, server, "--one-shot", "--quiet", "--interface", "127.0.0.1", "--port", port.c_str(), served.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Must stop the test before the kill below: a failed fork gives -1, and kill with -1 signals
  // every process the user may signal.
  ASSERT_GT(child, 0);
  std::set<std::string> names;
  std::string lastError;
  // The server needs a moment before it accepts connections, and until then opening the search
  // throws. A hundred tries with pauses of 50 ms wait about five seconds in all; the last error is
  // kept to explain a failure.
  for (int attempt = 0; attempt < 100 && names.empty(); ++attempt) {
    try {
      index::IndexSearch both({(folder.Path() / "index-one").string(), "tcp://127.0.0.1:" + port});
      names = HitNames(both, "walrus");
    } catch (const index::IndexError& error) {
      lastError = error.what();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(names, (std::set<std::string>{"a.eml", "b.eml"})) << lastError;
}

TEST(IndexSearch, MissingIndexIsNamed) {
  ScratchFolder folder;
  try {
    index::IndexSearch search({(folder.Path() / "nothing").string()});
    ADD_FAILURE() << "no error";
  } catch (const index::IndexError& error) {
    EXPECT_EQ(std::string(error.what()),
              "There is no index in " + (folder.Path() / "nothing").string() + " (ostrel-cli index makes one)");
  }
  // A remote address needs a port after the host; without one it is reported as the same error
  // type as a missing local index.
  EXPECT_THROW(index::IndexSearch({"tcp://host-without-port"}), index::IndexError);
}

}  // namespace
}  // namespace ostrel::test
