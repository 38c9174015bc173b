#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

constexpr char kArchive[] =
    "From a@example.org Mon Jan  1 10:00:00 2001\nFrom: Ann <a@example.org>\nSubject: one\n"
    "Date: Mon, 1 Jan 2001 10:00:00 +0000\n\nfirst\n\n"
    "From b@example.org Tue Jan  2 11:00:00 2001\nFrom: b@example.org\nSubject: two\tparts\n"
    "Date: Tue, 2 Jan 2001 11:00:00 +0000\n\nsecond, with the word needle\n";

struct Captured {
  int status;
  std::string output;
  std::string errors;
};

template <typename Command>
Captured RunCaptured(Command command, const Arguments& arguments) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = command(arguments);
  return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

int ExportWithoutPdf(const Arguments& arguments) { return RunExportCommand(arguments); }

TEST(ArchiveCommands, ListSearchAndExportTakeMessagesOfAnArchive) {
  test::ScratchFolder scratch;
  const std::string archive = scratch.Write("box.mbox", kArchive).string();
  const std::string plain = scratch.Write("plain.eml", "Subject: plain\n\nneedle\n").string();

  const Captured list = RunCaptured(RunListCommand, {"--quiet", archive, plain});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.output, archive + "#1\t2001-01-01 10:00:00\tAnn <a@example.org>\tone\n" + archive +
                             "#2\t2001-01-02 11:00:00\tb@example.org\ttwo parts\n" + plain + "\t(none)\t\tplain\n");

  const Captured search = RunCaptured(RunSearchCommand, {"--quiet", "needle", archive, plain});
  EXPECT_EQ(search.output, archive + "#2\n" + plain + "\nFound in 2 files!\n");

  // One message of the archive by its address, exported under the archive's name and its number.
  const std::string out = (scratch.Path() / "out").string();
  const Captured exported = RunCaptured(ExportWithoutPdf, {"--quiet", "text", "--out", out, archive + "#2"});
  EXPECT_EQ(exported.status, 0) << exported.errors;
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "out" / "box 2.txt"), "second, with the word needle\r\n");
  EXPECT_EQ(test::CountFolderEntries(scratch.Path() / "out"), 1);

  // An archive split into one .eml per message.
  const std::string split = (scratch.Path() / "split").string();
  EXPECT_EQ(RunCaptured(ExportWithoutPdf, {"--quiet", "eml", "--out", split, archive}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "split" / "box 1.eml"),
            "From: Ann <a@example.org>\nSubject: one\nDate: Mon, 1 Jan 2001 10:00:00 +0000\n\nfirst\n");
  EXPECT_EQ(test::CountFolderEntries(scratch.Path() / "split"), 2);
}

TEST(ArchiveCommands, AnUnreadableArchiveIsNamedAndTheOthersGoOn) {
  test::ScratchFolder scratch;
  const std::string plain = scratch.Write("plain.eml", "Subject: plain\n\nx\n").string();
  const std::string broken = scratch.Write("broken.pst", "!BDN and nothing a PST holds").string();
  const Captured list = RunCaptured(RunListCommand, {"--quiet", broken, plain, plain + "#9"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.output, plain + "\t(none)\t\tplain\n");
  const std::string opening = "ostrel-cli list: Cannot open PST file " + broken + ": not a PST or OST file libpff can read (";
  EXPECT_EQ(list.errors.substr(0, opening.size()), opening) << list.errors;
  const std::string next = "ostrel-cli list: Cannot read message 9 of " + plain + ": the file is not an mbox or PST archive\n";
  EXPECT_TRUE(list.errors.ends_with(")\n" + next)) << list.errors;
}

// A file name that would retitle and clear the terminal reaches it escaped, in every command's
// output and errors, as inspect shows it.
TEST(ArchiveCommands, PathsReachTheTerminalEscaped) {
  test::ScratchFolder scratch;
  const std::string hostile = "x\x1B]0;PWNED\x07\x1B[2J";
  const std::string file = scratch.Write(hostile + ".eml", "Subject: s\x1B[31m\xE2\x80\xAEt\n\nneedle\n").string();
  const std::string gone = (scratch.Path() / (hostile + "-gone.eml")).string();
  const std::string shown = scratch.Path().string() + "/x\\u001b]0;PWNED\\u0007\\u001b[2J";
  struct Case { const char* name; Captured run; std::string output; std::string errors; };
  const Case kCases[] = {
      {"list", RunCaptured(RunListCommand, {"--quiet", file, gone}),
       shown + ".eml\t(none)\t\ts\\u001b[31m\\u202et\n",
       "ostrel-cli list: Cannot load message from file " + shown + "-gone.eml\n"},
      {"search", RunCaptured(RunSearchCommand, {"--quiet", "needle", file, gone}),
       shown + ".eml\nFound in 1 file!\n",
       "ostrel-cli search: Cannot load message from file " + shown + "-gone.eml\n"},
      {"export", RunCaptured(ExportWithoutPdf, {"--quiet", "text", "--out", (scratch.Path() / "out").string(), gone}),
       "", "ostrel-cli export: Cannot load message from file " + shown + "-gone.eml\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run.status, 1);
    EXPECT_EQ(c.run.output, c.output);
    EXPECT_EQ(c.run.errors, c.errors);
    EXPECT_EQ((c.run.output + c.run.errors).find('\x1B'), std::string::npos);
  }
}

}  // namespace
}  // namespace ostrel::cli
