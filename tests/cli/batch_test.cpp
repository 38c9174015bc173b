// The options inspect, export and search share for large batches: --jobs, --files-from, --null,
// --quiet, the summary, Ctrl-C in a parallel run, and a list shared out between processes.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

namespace fs = std::filesystem;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// stderr without what differs between two runs: the time in the summary.
std::string WithoutTime(const std::string& errors) {
  return std::regex_replace(errors, std::regex("[0-9]+\\.[0-9]{2} s\n"), "T s\n");
}

void WriteList(const fs::path& list, const std::vector<fs::path>& files, char separator) {
  std::string bytes;
  for (const auto& file : files) bytes += file.string() + separator;
  test::WriteFileBytes(list, bytes);
}

TEST(BatchOptions, OneJobAndFourJobsGiveTheSameOutput) {
  test::ScratchFolder scratch;
  const fs::path in = scratch.Path() / "in";
  test::WriteMixedMessages(in, 8 << 20);
  struct Case { const char* name; std::vector<std::string> arguments; };
  const Case kCases[] = {
      {"inspect", {"inspect", in.string()}},
      {"inspect --json", {"inspect", "--json", in.string()}},
      {"search", {"search", "report", in.string()}},
      {"export all", {"export", "all", "--out", "OUT", in.string()}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ProgramRun> runs;
    std::vector<std::map<std::string, std::string>> folders;
    for (const char* jobs : {"1", "4"}) {
      const fs::path out = scratch.Path() / (std::string("out-") + c.name + "-" + jobs);
      std::vector<std::string> arguments;
      for (const auto& argument : c.arguments) arguments.push_back(argument == "OUT" ? out.string() : argument);
      arguments.insert(arguments.begin() + 1, {"--jobs", jobs});
      ProgramRun run = RunProgram(arguments);
      run.errors = WithoutTime(Replaced(run.errors, out.string(), "OUT"));
      runs.push_back(run);
      folders.push_back(fs::exists(out) ? test::FolderContents(out) : std::map<std::string, std::string>{});
    }
    EXPECT_EQ(runs[0].status, 1);  // the dangling link cannot be read
    EXPECT_EQ(runs[0].status, runs[1].status);
    EXPECT_EQ(runs[0].output, runs[1].output);
    EXPECT_EQ(runs[0].errors, runs[1].errors);
    EXPECT_TRUE(folders[0] == folders[1]);  // byte for byte, names included
  }
}

TEST(BatchOptions, FilesFromTakesLinesNulSeparatedListsAndStandardInput) {
  test::ScratchFolder scratch;
  std::vector<fs::path> files = test::WriteMixedMessages(scratch.Path() / "in", 1000);
  files.push_back(scratch.Write("with space and\ttab.eml", "Subject: odd name\r\n\r\n"));
  const ProgramRun expected = RunProgram([&] {
    std::vector<std::string> arguments = {"inspect", "--quiet"};
    for (const auto& file : files) arguments.push_back(file.string());
    return arguments;
  }());
  ASSERT_NE(expected.output.find("Subject: odd name"), std::string::npos);

  const fs::path lines = scratch.Path() / "list.txt";
  const fs::path nuls = scratch.Path() / "list.nul";
  WriteList(lines, files, '\n');
  WriteList(nuls, files, '\0');
  test::WriteFileBytes(scratch.Path() / "unterminated.txt",
                       test::ReadFileBytes(lines).substr(0, test::ReadFileBytes(lines).size() - 1) + "\n\n");
  struct Case { const char* name; std::vector<std::string> arguments; std::string input; };
  const Case kCases[] = {
      {"lines", {"--files-from", lines.string()}, "/dev/null"},
      {"lines with = and blank lines", {"--files-from=" + (scratch.Path() / "unterminated.txt").string()}, "/dev/null"},
      {"NUL-separated", {"--null", "--files-from", nuls.string()}, "/dev/null"},
      {"standard input", {"--files-from", "-"}, lines.string()},
      {"standard input, NUL-separated", {"--files-from", "-", "--null"}, nuls.string()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"inspect", "--quiet"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = RunProgram(arguments, c.input);
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(run.errors, expected.errors);
  }
  const ProgramRun missingList = RunProgram({"search", "x", "--files-from", (scratch.Path() / "none").string()});
  EXPECT_EQ(missingList.status, 1);
  EXPECT_NE(missingList.errors.find("cannot read the list " + (scratch.Path() / "none").string()), std::string::npos);
  for (const char* jobs : {"0", "x", "-1"}) {
    SCOPED_TRACE(jobs);
    const ProgramRun run =
        RunProgram({"export", "all", "--jobs", jobs, "--out", scratch.Path().string(), lines.string()});
    EXPECT_EQ(run.status, 2);
  }
}

std::string SmallMessage(int number) {
  return "Subject: message " + std::to_string(number) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
         "--b\r\nContent-Type: text/plain\r\n\r\nText " + std::to_string(number) +
         "\r\n--b\r\nContent-Type: application/octet-stream; name=a.bin\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--b--\r\n";
}

// Ctrl-C while workers are inside messages: those started are finished, nothing is left in the
// temporary folder, no file is half written, and stderr says where to go on from. The test holds a
// write lease on message 10: the worker that opens it waits until the lease is given up, and the
// test learns of that open (SIGIO), so it sends the signal while message 10 has started.
volatile std::sig_atomic_t leaseBroken = 0;

TEST(BatchOptions, InterruptWithWorkersFinishesStartedMessagesAndSaysWhereItStopped) {
  test::ScratchFolder scratch;
  const fs::path temporary = scratch.Path() / "tmp";
  fs::create_directories(temporary);
  // More messages than the workers keep started at a time (32 per job when writing unnamed files).
  constexpr int kCount = 200;
  std::vector<fs::path> files;
  for (int i = 0; i < kCount; ++i) {
    const fs::path file = scratch.Path() / "in" / ("m" + std::to_string(i) + ".eml");
    fs::create_directories(file.parent_path());
    test::WriteFileBytes(file, SmallMessage(i));
    files.push_back(file);
  }
  WriteList(scratch.Path() / "list.txt", files, '\n');
  leaseBroken = 0;
  std::signal(SIGIO, [](int) { leaseBroken = 1; });
  const int leased = ::open(files[10].c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(leased, 0);
  ASSERT_EQ(::fcntl(leased, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
  const fs::path out = scratch.Path() / "out";
  RunningProgram program({"export", "all", "--jobs", "2", "--out", out.string(), "--files-from",
                          (scratch.Path() / "list.txt").string()},
                         {"TMPDIR=" + temporary.string()});
  // The lease is broken (SIGIO) by the first open of message 10, which may be the look at its kind
  // while the list is built (that open does not wait, the lease stays until given up or until the
  // kernel's lease-break time, 45 s). Once message 9 is written, the worker of message 10 waits in
  // its open: the signal comes while message 10 has started, with later ones waiting for it.
  for (int i = 0; i < 1000 && leaseBroken == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(leaseBroken, 0);
  const auto nineWritten = [&] {
    std::error_code error;
    for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error))
      if (it->path().filename().string().starts_with("m9.")) return true;
    return false;
  };
  for (int i = 0; i < 2000 && !nineWritten(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(nineWritten());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(program.Pid(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::fcntl(leased, F_SETLEASE, F_UNLCK), 0);  // lets message 10 be read
  ::close(leased);
  EXPECT_EQ(program.Wait(), 128 + SIGINT);
  EXPECT_TRUE(fs::is_empty(temporary));

  const std::string errors = program.Errors();
  std::smatch where;
  ASSERT_TRUE(std::regex_search(
      errors, where,
      std::regex("stopped after ([0-9]+) of " + std::to_string(kCount) + " messages; the next is number ([0-9]+): (.*)\n")))
      << errors;
  const std::size_t done = std::stoul(where[1]);
  EXPECT_GT(done, 10u);
  EXPECT_LT(done, std::size_t(kCount));
  EXPECT_EQ(std::stoul(where[2]), done + 1);
  EXPECT_EQ(where[3], files[done].string());
  EXPECT_NE(program.Errors().find("ostrel-cli: stopped by signal 2"), std::string::npos);

  // The files are exactly those of a run over the messages it finished.
  WriteList(scratch.Path() / "done.txt", std::vector<fs::path>(files.begin(), files.begin() + long(done)), '\n');
  const fs::path reference = scratch.Path() / "reference";
  EXPECT_EQ(RunProgram({"export", "all", "-q", "-j", "1", "--out", reference.string(), "--files-from",
                        (scratch.Path() / "done.txt").string()})
                .status,
            0);
  EXPECT_TRUE(test::FolderContents(out) == test::FolderContents(reference));
}

// The files of a folder with the " (n)" of their names taken out, as a sorted list of (name, bytes):
// runs into different folders number their names independently.
std::multiset<std::pair<std::string, std::string>> UnnumberedFiles(const std::vector<fs::path>& folders) {
  std::multiset<std::pair<std::string, std::string>> files;
  for (const auto& folder : folders)
    for (const auto& [name, bytes] : test::FolderContents(folder))
      files.emplace(std::regex_replace(name, std::regex(" \\([0-9]+\\)(\\.[^.]*)?$"), "$1"), bytes);
  return files;
}

TEST(BatchOptions, TwoProcessesOnTheHalvesOfAListGiveTheFilesOfOneRun) {
  test::ScratchFolder scratch;
  const std::vector<fs::path> files = test::WriteMixedMessages(scratch.Path() / "in", 1 << 20);
  const std::size_t half = files.size() / 2;
  WriteList(scratch.Path() / "all.txt", files, '\n');
  WriteList(scratch.Path() / "first.txt", std::vector<fs::path>(files.begin(), files.begin() + long(half)), '\n');
  WriteList(scratch.Path() / "second.txt", std::vector<fs::path>(files.begin() + long(half), files.end()), '\n');
  const auto exportList = [&](const char* list, const char* folder) {
    return std::vector<std::string>{"export", "all", "-q", "--files-from", (scratch.Path() / list).string(),
                                    "--out", (scratch.Path() / folder).string()};
  };
  EXPECT_EQ(RunProgram(exportList("all.txt", "one")).status, 1);
  RunningProgram first(exportList("first.txt", "first"), {});
  RunningProgram second(exportList("second.txt", "second"), {});
  const int firstStatus = first.Wait();
  const int secondStatus = second.Wait();
  EXPECT_EQ(std::max(firstStatus, secondStatus), 1);
  const auto one = UnnumberedFiles({scratch.Path() / "one"});
  EXPECT_GT(one.size(), 20u);
  const auto halves = UnnumberedFiles({scratch.Path() / "first", scratch.Path() / "second"});
  EXPECT_TRUE(one == halves);
}

}  // namespace
}  // namespace ostrel::cli
