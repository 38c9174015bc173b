/*
 * Runs the export command on sample messages and checks its exit status, what it writes to the
 * streams and which files it leaves in the output folder. Most tests call RunExportCommand inside
 * the test process with googletest capturing the streams; one starts the built program through
 * RunProgram to see its real stderr. Tests that write files each use a ScratchFolder of their own,
 * because the command numbers names that clash and leftovers would change the expected names. The
 * statuses checked are 0 for success, 1 when a message or the output folder fails, and 2 when the
 * arguments are refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

using std::filesystem::path;

std::string Fixture(const char* name) { return test::TestDataPath(std::string("core/") + name).string(); }

// Returns a set because a directory is listed in no fixed order. Comparing the whole set also
// catches files that should not have been written. Subfolders are not entered, and a missing
// folder throws.
std::set<std::string> FolderNames(const path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ExportCommand, UsageErrorsAndHelp) {
  struct Case { const char* name; Arguments arguments; int expected; };
  // Status 2 tells a refused command line from a message that cannot be read, which gives 1. Help
  // is answered even after a valid kind and without the --out that an export needs.
  const Case kCases[] = {
      {"help", {"--help"}, 0},
      {"help after the kind", {"all", "-h"}, 0},
      {"nothing", {}, 2},
      {"unknown kind", {"docx", "--out", "/tmp", "a.eml"}, 2},
      {"no --out", {"html", "a.eml"}, 2},
      {"--out without a folder", {"html", "a.eml", "--out"}, 2},
      {"no PATH", {"html", "--out", "/tmp"}, 2},
      {"unknown option", {"html", "--fast", "--out", "/tmp", "a.eml"}, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExportCommand(c.arguments), c.expected);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Help that was asked for goes to stdout, while the usage shown after an error goes to stderr,
    // so each case looks only at the stream it expects.
    const std::string& usage = c.expected == 0 ? out : err;
    EXPECT_NE(usage.find("Usage: ostrel-cli export"), std::string::npos);
  }
}

TEST(ExportCommand, AllWritesHtmlTextAndAttachmentsOfFilesAndFolders) {
  test::ScratchFolder scratch;
  const path in = scratch.Path() / "in";
  // The message one level down is found only if the folder is searched with its subfolders.
  std::filesystem::create_directories(in / "sub");
  std::filesystem::copy_file(Fixture("multipart.eml"), in / "sub" / "multipart.eml");
  std::filesystem::copy_file(Fixture("plain_uue.eml"), in / "skipped.txt");  // not scanned: wrong extension
  // The same message as skipped.txt, also without a mail extension, but named on the command line:
  // a file given directly is exported whatever its extension.
  std::filesystem::copy_file(Fixture("plain_uue.eml"), scratch.Path() / "notes.message");
  // Neither "out" nor "new" exists yet, so the command has to create both levels.
  const path out = scratch.Path() / "out" / "new";
  testing::internal::CaptureStderr();
  const int status = RunExportCommand(
      {"all", "--quiet", "--out", out.string(), in.string(), (scratch.Path() / "notes.message").string()});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(status, 0);
  // Names that clash get a number: two attachments called report.pdf become "report.pdf" and
  // "report (2).pdf". The text of notes.message takes "notes.txt", so the attachment wanting that
  // name becomes "notes (2).txt". Nothing starting with "skipped" may appear.
  EXPECT_EQ(FolderNames(out), (std::set<std::string>{"multipart.html", "multipart.txt", "report.pdf", "report (2).pdf",
                                                     "part 5.bin", "notes.html", "notes.txt", "notes (2).txt"}));
  EXPECT_EQ(test::ReadFileBytes(out / "notes (2).txt"), "Ostrel notes\nline two\n");
}

TEST(ExportCommand, CarriesOnPastUnreadableMessagesAndExitsOne) {
  test::ScratchFolder scratch;
  const path missing = scratch.Path() / "gone.eml";
  testing::internal::CaptureStderr();
  // The missing file comes first, so the second message is written only if the command goes on
  // after a failure.
  const int status =
      RunExportCommand({"html", "-q", "--out=" + scratch.Path().string(), missing.string(),
                        Fixture("single_html.eml")});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  // The quiet option drops progress and summary but not failures, and the exact comparison shows
  // that nothing else is written.
  EXPECT_EQ(err, "ostrel-cli export: Cannot load message from file " + missing.string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "single_html.html"));
}

TEST(ExportCommand, UnusableOutputFolder) {
  test::ScratchFolder scratch;
  const path file = scratch.Write("plain-file", "x");
  testing::internal::CaptureStderr();
  // A plain file stands where the folder should be. The arguments themselves are well formed, so
  // the status is 1 and not 2.
  EXPECT_EQ(RunExportCommand({"text", "--out", file.string(), Fixture("single_html.eml")}), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(file.string()), std::string::npos);
}

TEST(ExportCommand, ProgramShowsOnlyTheSummaryWhenStderrIsNotATerminal) {
  test::ScratchFolder scratch;
  const ProgramRun run = RunProgram({"export", "all", "--out", (scratch.Path() / "out").string(),
                                     test::TestDataPath("core").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  // Only the time varies between runs, so it alone is a pattern. regex_match has to cover the
  // whole text, so a progress line before the summary would fail the test.
  const std::regex summary("ostrel-cli export: 4 messages read, 13 files written, 0 failures, [0-9]+\\.[0-9]{2} s\n");
  EXPECT_TRUE(std::regex_match(run.errors, summary)) << run.errors;
  const ProgramRun quiet = RunProgram({"export", "all", "--quiet", "--out", (scratch.Path() / "out2").string(),
                                       test::TestDataPath("core").string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "");
}

TEST(ExportCommand, EmlAndAllOnAFolderOfOutlookItems) {
  test::ScratchFolder scratch;
  const path in = scratch.Path() / "in";
  std::filesystem::create_directories(in);
  for (const char* name : {"attachmentFiles.msg", "msgInMsgInMsg.msg"})
    std::filesystem::copy_file(test::TestDataPath(std::string("outlook/") + name), in / name);
  std::filesystem::copy_file(test::TestDataPath("outlook/quick.msg"), in / "no-extension");  // taken by content
  const path out = scratch.Path() / "out";
  // One capture spans both runs below, so it holds two summaries, and the check searches for the
  // second one's numbers.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunExportCommand({"eml", "--out", out.string(), in.string()}), 0);
  EXPECT_EQ(RunExportCommand({"all", "--out", out.string(), in.string()}), 0);
  // quick.msg's body is RTF beside a plain text: the RTF is kept as body.rtf.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("3 messages read, 12 files written, 0 failures"), std::string::npos);
  // Holds the files of both runs: 3 from "eml", then 12 from "all", which are 3 HTML, 3 text and 6
  // attachments or kept bodies. That makes 15 names.
  EXPECT_EQ(FolderNames(out), (std::set<std::string>{"attachmentFiles.eml", "msgInMsgInMsg.eml", "no-extension.eml",
                                                     "attachmentFiles.html", "msgInMsgInMsg.html", "no-extension.html",
                                                     "attachmentFiles.txt", "msgInMsgInMsg.txt", "no-extension.txt",
                                                     "jpg.jpg", "png.png", "tif.tif", "I have attachments!.eml",
                                                     "blue.png", "body.rtf"}));
  // The sender's name comes first; its address is whatever the item holds.
  EXPECT_EQ(test::ReadFileBytes(out / "no-extension.eml").rfind("From: \"Kevin Roast\" <kevin.roast@alfresco.org>", 0), 0u);
}

}  // namespace
}  // namespace ostrel::cli
