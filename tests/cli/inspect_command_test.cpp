#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

std::string Fixture(const char* name) { return test::TestDataPath(std::string("core/") + name).string(); }

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// Each message starts a line with "== " in text output and an object with "file" first in JSON.
std::size_t MessagesShown(const std::string& output, bool json) {
  return json ? Count(output, "{\"file\":") + Count(output, "{\n    \"file\": ") : Count("\n" + output, "\n== ");
}

struct Captured {
  int status;
  std::string output;
  std::string errors;
};

// Without the summary line, so that stderr holds only the errors.
Captured Inspect(const Arguments& arguments) {
  Arguments quiet = arguments;
  quiet.insert(quiet.begin(), "--quiet");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunInspectCommand(quiet);
  std::string output = testing::internal::GetCapturedStdout();
  return {status, std::move(output), testing::internal::GetCapturedStderr()};
}

TEST(InspectCommand, UsageErrorsAndHelp) {
  struct Case { const char* name; Arguments arguments; int expected; };
  const Case kCases[] = {
      {"help", {"--help"}, 0},
      {"nothing", {}, 2},
      {"only --json", {"--json"}, 2},
      {"--json and --jsonl", {"--json", "--jsonl", "a.eml"}, 2},
      {"unknown option", {"--yaml", "a.eml"}, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Captured run = Inspect(c.arguments);
    EXPECT_EQ(run.status, c.expected);
    EXPECT_NE((c.expected == 0 ? run.output : run.errors).find("Usage: ostrel-cli inspect"), std::string::npos);
  }
}

// Folders are scanned like export and search scan them; --json is always one array (one document
// whatever was given: one file, an archive, a folder), --jsonl one object a line.
TEST(InspectCommand, FilesAndFoldersInTextAndJson) {
  test::ScratchFolder scratch;
  const std::filesystem::path folder = scratch.Path() / "mail";
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::copy_file(Fixture("multipart.eml"), folder / "multipart.eml");
  std::filesystem::copy_file(Fixture("single_html.eml"), folder / "sub" / "single_html.msg");
  std::ofstream(folder / "notes.txt") << "not a message\n";
  const std::filesystem::path empty = scratch.Path() / "empty";
  std::filesystem::create_directories(empty);

  struct Case { const char* name; Arguments arguments; std::string opening; std::size_t messages; };
  const Case kCases[] = {
      {"one file as text", {Fixture("multipart.eml")}, "== " + Fixture("multipart.eml") + "\nSubject: Quarterly figures\n", 1},
      {"a folder as text", {folder.string()}, "== ", 2},
      {"one file as JSON", {"--json", Fixture("single_html.eml")}, "[\n  {\n    \"file\": ", 1},
      {"two files as JSON", {"--json", Fixture("single_html.eml"), Fixture("multipart.eml")}, "[\n  {\n    \"file\": ", 2},
      {"a folder as JSON", {"--json", folder.string()}, "[\n  {\n    \"file\": ", 2},
      {"an empty folder as JSON", {"--json", empty.string()}, "[]\n", 0},
      {"a folder as JSON lines", {"--jsonl", folder.string()}, "{\"file\":", 2},
      {"an empty folder as JSON lines", {"--jsonl", empty.string()}, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Captured run = Inspect(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.rfind(c.opening, 0), 0u) << run.output.substr(0, 200);
    const bool json = c.arguments.front().rfind("--json", 0) == 0;
    EXPECT_EQ(MessagesShown(run.output, json), c.messages);
    if (c.arguments.front() == "--jsonl") EXPECT_EQ(Count(run.output, "\n"), c.messages);
    EXPECT_EQ(run.output.find("notes.txt"), std::string::npos);
  }
}

TEST(InspectCommand, UnreadableFileIsNamedAndTheOthersAreStillShown) {
  test::ScratchFolder scratch;
  const std::string missing = (scratch.Path() / "gone.eml").string();
  const Captured run = Inspect({missing, Fixture("single_html.eml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "ostrel-cli inspect: " + missing + ": Cannot load message from file " + missing + "\n");
  EXPECT_NE(run.output.find("== " + missing + "\nError:   Cannot load message from file " + missing + "\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("Subject: Monthly letter\n"), std::string::npos);
}

TEST(InspectCommand, FolderWithADeviceLinkAFifoAndASocketFinishes) {
  // Before, the link to /dev/zero was read until memory ran out and the FIFO hung the scan.
  test::ScratchFolder scratch;
  std::filesystem::copy_file(Fixture("single_html.eml"), scratch.Path() / "good.eml");
  std::filesystem::create_symlink("/dev/zero", scratch.Path() / "zero.eml");
  ASSERT_EQ(::mkfifo((scratch.Path() / "pipe.eml").c_str(), 0600), 0);
  const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (scratch.Path() / "socket.eml").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const Captured run = Inspect({scratch.Path().string()});
  ::close(socketHandle);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(MessagesShown(run.output, false), 4u);
  EXPECT_NE(run.output.find("Subject: Monthly letter\n"), std::string::npos);
  for (const char* reason : {"zero.eml\": it is a character device", "pipe.eml\": it is a FIFO",
                             "socket.eml\": it is a socket"})
    EXPECT_NE(run.errors.find(reason), std::string::npos) << reason << " in " << run.errors;
}

TEST(InspectCommand, DiagnosticsAreListed) {
  test::ScratchFolder scratch;
  const std::string padded = scratch
                                 .Write("padded.eml",
                                        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b \n"
                                        "Content-Type: text/plain\n\nhello\n--b--\n")
                                 .string();
  const Captured text = Inspect({padded});
  EXPECT_NE(text.output.find("Body:    0 lines\nNote:    padded boundary (line 4)\n\n"), std::string::npos)
      << text.output;
  const Captured json = Inspect({"--json", padded});
  EXPECT_NE(json.output.find("\"diagnostics\": [\n      {\n        \"kind\": \"padded boundary\",\n        \"part\": -1,\n"
                             "        \"line\": 4\n      }\n    ]"),
            std::string::npos)
      << json.output;
  // A clean message has an empty list and no note.
  const Captured clean = Inspect({"--json", Fixture("single_html.eml")});
  EXPECT_NE(clean.output.find("\"diagnostics\": []"), std::string::npos);
  EXPECT_EQ(Inspect({Fixture("single_html.eml")}).output.find("Note:"), std::string::npos);
}

// A text part with a file name is shown as text and as the attachment the exports save.
TEST(InspectCommand, NamedTextPartIsListedAsAttachmentToo) {
  test::ScratchFolder scratch;
  const std::string file = scratch
                               .Write("log.eml",
                                      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nSee the log.\n"
                                      "--b\nContent-Type: text/plain\nContent-Disposition: inline; filename=log.txt\n\n"
                                      "one\ntwo\n--b--\n")
                               .string();
  const Captured text = Inspect({file});
  EXPECT_NE(text.output.find("  [0] text/plain, text, 1 lines\n  [1] text/plain, text, 2 lines, also attachment "
                             "\"log.txt\", 7 bytes\n"),
            std::string::npos)
      << text.output;
  const Captured json = Inspect({"--json", file});
  EXPECT_EQ(Count(json.output, "\"alsoAttachment\": true"), 1u) << json.output;
  EXPECT_NE(json.output.find("\"alsoAttachment\": true,\n        \"size\": 7,\n        \"sha256\": \""), std::string::npos)
      << json.output;
}

// Header values and names reach the terminal escaped, as --json escapes them: no ESC that colours
// the terminal or opens an OSC 8 link, no NUL that cuts a name, no bidi control that reorders it.
TEST(InspectCommand, TextFormEscapesWhatCouldActOnTheTerminal) {
  test::ScratchFolder scratch;
  const std::string file =
      scratch
          .Write("hostile\x1B[2J.eml",
                 "From: a@example.com\r\n"
                 "Subject: =?utf-8?q?=1B=5B31mred=1B=5D8=3B=3Bhttp=3A//x.example=1B=5Clink?=\r\n"
                 "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                 "--b\r\nContent-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename*=utf-8''cut%00off.txt\r\n\r\nA\r\n"
                 "--b\r\nContent-Type: application/octet-stream\r\n"
                 "Content-Disposition: attachment; filename*=utf-8''invoice%E2%80%AEfdp.exe\r\n\r\nB\r\n--b--\r\n")
          .string();
  const Captured run = Inspect({file});
  EXPECT_EQ(run.status, 0);
  struct Case { const char* name; std::string expected; };
  const Case kCases[] = {
      {"file name", "== " + scratch.Path().string() + "/hostile\\u001b[2J.eml\n"},
      {"colour and OSC 8 in the subject", "Subject: \\u001b[31mred\\u001b]8;;http://x.example\\u001b\\link\n"},
      {"NUL in a name", "\"cut\\u0000off.txt\""},
      {"right-to-left override in a name", "\"invoice\\u202efdp.exe\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
  for (const char c : run.output) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
  EXPECT_EQ(run.output.find("\xE2\x80\xAE"), std::string::npos);
}

TEST(InspectCommand, ProgramExitCodes) {
  EXPECT_EQ(RunProgram({"inspect", Fixture("multipart.eml")}).status, 0);
  EXPECT_EQ(RunProgram({"inspect", "/nonexistent/ostrel/gone.eml"}).status, 1);
  EXPECT_EQ(RunProgram({"inspect"}).status, 2);
}

}  // namespace
}  // namespace ostrel::cli
