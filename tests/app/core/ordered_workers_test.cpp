#include "app/core/ordered_workers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/core/exports.h"
#include "app/core/exports_p.h"
#include "app/core/search.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using std::filesystem::path;

// Work that takes uneven time, so that with workers units finish out of list order.
void UnevenPause(std::size_t index) { std::this_thread::sleep_for(std::chrono::microseconds((index * 7919) % 3000)); }

TEST(OrderedWorkers, DeliversInListOrderAndRunsTurnsInListOrder) {
  for (const unsigned jobs : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(jobs);
    constexpr std::size_t kCount = 200;
    TWorkerOptions options;
    options.jobs = jobs;
    options.window = 6;
    std::mutex mutex;
    std::vector<std::size_t> turns;
    std::vector<std::size_t> delivered;
    std::atomic<std::size_t> started{0};
    std::size_t mostAhead = 0;
    const auto work = [&](std::size_t index, TOrderedTurn& turn) {
      ++started;
      UnevenPause(index);
      if (index % 3 == 0) return;  // passes its turn by returning
      turn.Wait();
      {
        const std::lock_guard lock(mutex);
        turns.push_back(index);
      }
      turn.Pass();
      UnevenPause(index + 1);
    };
    const auto deliver = [&](std::size_t index) {
      delivered.push_back(index);
      mostAhead = std::max(mostAhead, started.load() - delivered.size());
      return true;
    };
    const TBatchRunStatus status = RunInOrder(kCount, options, work, deliver);
    EXPECT_EQ(status.delivered, kCount);
    EXPECT_FALSE(status.stopped);
    ASSERT_EQ(delivered.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(delivered[i], i);
    for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_LT(turns[i - 1], turns[i]);
    EXPECT_EQ(turns.size(), kCount - (kCount + 2) / 3);
    EXPECT_LE(mostAhead, WorkerWindow(options));  // the window bounds the results held
  }
}

TEST(OrderedWorkers, StopsWithTheStartedUnitsFinishedAndDelivered) {
  struct Case { const char* name; bool byRequest; };
  constexpr Case kCases[] = {{"stopRequested", true}, {"deliver returns false", false}};
  for (const auto& c : kCases) {
    for (const unsigned jobs : {1u, 3u}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      std::atomic<bool> stop{false};
      std::atomic<std::size_t> started{0}, finished{0};
      std::vector<std::size_t> delivered;
      TWorkerOptions options;
      options.jobs = jobs;
      options.stopRequested = [&] { return stop.load(); };
      const TBatchRunStatus status = RunInOrder(
          100, options,
          [&](std::size_t index, TOrderedTurn&) {
            ++started;
            UnevenPause(index);
            ++finished;
          },
          [&](std::size_t index) {
            delivered.push_back(index);
            if (index == 10 && c.byRequest) stop = true;
            return c.byRequest || index != 10;
          });
      EXPECT_TRUE(status.stopped);
      EXPECT_EQ(started.load(), finished.load());
      EXPECT_EQ(status.delivered, started.load());  // nothing started is left undelivered
      EXPECT_GE(status.delivered, 11u);
      EXPECT_LT(status.delivered, 100u);
      for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i);
      if (jobs == 1) {
        EXPECT_EQ(status.delivered, 11u);
      }
    }
  }
}

TEST(OrderedWorkers, AnErrorInWorkIsRaisedAfterTheUnitsBeforeItAreDelivered) {
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::size_t> delivered;
    TWorkerOptions options;
    options.jobs = jobs;
    const auto work = [](std::size_t index, TOrderedTurn& turn) {
      UnevenPause(index);
      if (index == 7) throw std::runtime_error("unit 7");
      turn.Wait();  // the failed unit's turn passes, so later units are not held for ever
    };
    EXPECT_THROW(RunInOrder(50, options, work,
                            [&](std::size_t index) {
                              delivered.push_back(index);
                              return true;
                            }),
                 std::runtime_error);
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(OrderedWorkers, AvailableCoresIsAtLeastOne) { EXPECT_GE(AvailableCores(), 1u); }

// What an export or a search gives, in a form to compare between runs.
struct TRunRecord {
  std::map<std::string, std::string> files;
  std::vector<std::string> written;
  std::vector<std::string> failures;
  std::vector<std::size_t> messages;

  bool operator==(const TRunRecord&) const = default;
};

TRunRecord ExportRecord(const std::vector<path>& messages, const path& out, unsigned jobs) {
  TRunRecord record;
  TExportOptions options;
  options.workers.jobs = jobs;
  options.onMessage = [&](std::size_t index, const path&) { record.messages.push_back(index); };
  options.onFailure = [&](const TFileFailure& failure) {
    std::string text = failure.text;  // without the output folder, which differs between runs
    for (std::size_t at; (at = text.find(out.string())) != std::string::npos;)
      text.replace(at, out.string().size(), "OUT");
    record.failures.push_back(text);
    return true;
  };
  const TExportResult result = ExportMessages(messages, out, ekHtml | ekText | ekAttachments, options);
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(result.done, messages.size());
  for (const auto& file : result.written) record.written.push_back(file.lexically_relative(out).string());
  record.files = test::FolderContents(out);
  return record;
}

// Workers write into unnamed files named in list order where the folder takes them, and create each
// message's files in its turn where it does not (NFS, FAT): both give what one job gives.
// The open-file limit is lowered to 256 for these tests: a run then keeps at most 128 unnamed files
// open, so the message with 300 attachments takes the way of a message that waits for its turn.
class ParallelExport : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    detail::SetUnnamedFilesRefusedForTest(GetParam());
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &FLimit), 0);
    rlimit lowered = FLimit;
    lowered.rlim_cur = std::min<rlim_t>(FLimit.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_NOFILE, &FLimit);
    detail::SetUnnamedFilesRefusedForTest(false);
  }

 private:
  rlimit FLimit{};
};

INSTANTIATE_TEST_SUITE_P(Folders, ParallelExport, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("CreatedInTurn") : std::string("UnnamedFiles");
});

TEST_P(ParallelExport, GivesTheSameFilesNamesAndReportsAsOneJob) {
  test::ScratchFolder scratch;
  const std::vector<path> messages = test::WriteMixedMessages(scratch.Path() / "in", 2 << 20);
  // A name taken before the run moves every "report" of the run on by one.
  std::filesystem::create_directories(scratch.Path() / "one");
  std::filesystem::create_directories(scratch.Path() / "four");
  test::WriteFileBytes(scratch.Path() / "one" / "report.html", "kept");
  test::WriteFileBytes(scratch.Path() / "four" / "report.html", "kept");
  const TRunRecord one = ExportRecord(messages, scratch.Path() / "one", 1);
  const TRunRecord four = ExportRecord(messages, scratch.Path() / "four", 4);
  EXPECT_EQ(one.files, four.files);
  EXPECT_EQ(one.written, four.written);
  EXPECT_EQ(one.failures, four.failures);
  EXPECT_EQ(one.messages, four.messages);
  // The run shows what the comparison is about: numbered names, failures, the large attachment,
  // the message with 300 attachments and the late reports after it.
  EXPECT_EQ(one.files.at("report.html"), "kept");
  EXPECT_TRUE(one.files.count("report (4).html"));
  EXPECT_TRUE(one.files.count("data (310).bin"));
  EXPECT_TRUE(one.files.count("note (3).txt"));
  EXPECT_GT(one.files.at("data (7).bin").size(), 1u << 20);
  EXPECT_EQ(one.failures.size(), 2u);  // the unreadable message, and an HTML file name too long
}

TEST_P(ParallelExport, StopRequestedEndsAfterAPrefixOfTheList) {
  test::ScratchFolder scratch;
  std::vector<path> messages;
  // More messages than a run keeps started at a time (32 per job when writing unnamed files).
  for (int i = 0; i < 400; ++i)
    messages.push_back(scratch.Write("m" + std::to_string(i) + ".eml", "Subject: " + std::to_string(i) + "\r\n\r\n"));
  std::filesystem::create_directories(scratch.Path() / "out");
  std::atomic<bool> stop{false};
  TExportOptions options;
  options.workers.jobs = 3;
  options.workers.stopRequested = [&] { return stop.load(); };
  options.onMessage = [&](std::size_t index, const path&) {
    if (index == 2) stop = true;
  };
  const TExportResult result = ExportMessages(messages, scratch.Path() / "out", ekHtml, options);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.completed);
  EXPECT_GE(result.done, 3u);
  EXPECT_LT(result.done, messages.size());
  // Exactly the messages handled have their files, and none is half written.
  ASSERT_EQ(result.written.size(), result.done);
  EXPECT_EQ(test::CountFolderEntries(scratch.Path() / "out"), static_cast<int>(result.done));
  for (std::size_t i = 0; i < result.done; ++i) {
    EXPECT_EQ(result.written[i], scratch.Path() / "out" / ("m" + std::to_string(i) + ".html"));
    EXPECT_EQ(test::ReadFileBytes(result.written[i]), "");  // no HTML text: an empty file
  }
}

// A failure that ends the run (the handler says so, or there is none and it is raised) leaves the
// folder as one job leaves it: nothing of the files after it, even those the workers had written.
TEST_P(ParallelExport, AFailureThatEndsTheRunLeavesWhatOneJobLeaves) {
  test::ScratchFolder scratch;
  const std::vector<path> messages = test::WriteMixedMessages(scratch.Path() / "in", 1000);
  for (const bool withHandler : {true, false}) {
    SCOPED_TRACE(withHandler ? "handler ends the run" : "no handler");
    std::vector<TRunRecord> records;
    std::vector<std::size_t> done;
    for (const unsigned jobs : {1u, 4u}) {
      const path out = scratch.Path() / ("out" + std::to_string(withHandler) + std::to_string(jobs));
      std::filesystem::create_directories(out);
      TRunRecord record;
      TExportOptions options;
      options.workers.jobs = jobs;
      options.onMessage = [&](std::size_t index, const path&) { record.messages.push_back(index); };
      if (withHandler) {
        options.onFailure = [&](const TFileFailure& failure) {
          record.failures.push_back(failure.messageFile.filename().string());
          return false;
        };
      }
      try {
        const TExportResult result = ExportMessages(messages, out, ekHtml | ekText | ekAttachments, options);
        EXPECT_FALSE(result.completed);
        for (const auto& file : result.written) record.written.push_back(file.lexically_relative(out).string());
        done.push_back(result.done);
      } catch (const EFileFailure& failure) {
        record.failures.push_back(failure.Failure().messageFile.filename().string());
      }
      record.files = test::FolderContents(out);
      records.push_back(std::move(record));
    }
    EXPECT_EQ(records[0], records[1]);
    EXPECT_EQ(done, withHandler ? (std::vector<std::size_t>{8, 8}) : std::vector<std::size_t>{});
    // The run ended at the message whose HTML file cannot be named, before its text file and the
    // late reports.
    ASSERT_EQ(records[0].failures.size(), 1u);
    EXPECT_EQ(records[0].failures[0], std::string(251, 'n') + ".eml");
    EXPECT_EQ(records[0].files.count(std::string(251, 'n') + ".txt"), 0u);
    EXPECT_EQ(records[0].files.count("report (3).html"), 1u);
    EXPECT_EQ(records[0].files.count("report (4).html"), 0u);
  }
}

int OpenFileCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A throw from onMessage ends the run with messages finished but never delivered: their output files
// are closed all the same, not left open (and, unnamed, taking up room) for as long as the program runs.
TEST_P(ParallelExport, AThrowFromOnMessageLeavesNoFileOpen) {
  test::ScratchFolder scratch;
  const std::vector<path> messages = test::WriteMixedMessages(scratch.Path() / "in", 1000);
  const path out = scratch.Path() / "out";
  std::filesystem::create_directories(out);
  const int before = OpenFileCount();
  TExportOptions options;
  options.workers.jobs = 4;
  options.onFailure = [](const TFileFailure&) { return true; };
  options.onMessage = [](std::size_t index, const path&) {
    if (index == 2) throw std::runtime_error("stop here");
  };
  EXPECT_THROW(ExportMessages(messages, out, ekHtml | ekText | ekAttachments, options), std::runtime_error);
  EXPECT_EQ(OpenFileCount(), before);
}

TEST(ParallelSearch, GivesTheSameHitsAndFailuresAsOneJob) {
  test::ScratchFolder scratch;
  const std::vector<path> messages = test::WriteMixedMessages(scratch.Path() / "in", 1000);
  for (const char* text : {"report", "note box1", "nothing like it"}) {
    SCOPED_TRACE(text);
    std::vector<TSearchResult> results;
    for (const unsigned jobs : {1u, 4u}) {
      TSearchOptions options;
      options.workers.jobs = jobs;
      options.onFailure = [](const TFileFailure&) { return true; };
      results.push_back(SearchMessages(MessageRefsOf(messages), mail::FromUtf8(text), options));
    }
    EXPECT_EQ(results[0].hits, results[1].hits);
    EXPECT_EQ(results[0].report, results[1].report);
    EXPECT_EQ(results[0].failures.size(), 1u);
    EXPECT_EQ(results[1].failures.size(), 1u);
    EXPECT_EQ(results[0].failures[0].text, results[1].failures[0].text);
  }
}

}  // namespace
}  // namespace ostrel::core
