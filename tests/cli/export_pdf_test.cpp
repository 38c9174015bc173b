// ostrel-cli export pdf, run as the built program: without a display, on a message with an inline
// picture, non-Latin text and a remote picture, read back with poppler-utils.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

using test::ScratchFolder;

#ifdef OSTREL_CLI_HAS_PDF

// The output of a shell command line, or nothing when it fails.
bool CommandOutput(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) != 0;) output.append(block, n);
  return ::pclose(pipe) == 0;
}


// A listening loopback socket that counts who connects: the remote picture's server.
class TLoopbackListener {
 public:
  TLoopbackListener() {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(FSocket, 8) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no loopback socket: " << errno;
    FPort = ntohs(address.sin_port);
  }
  ~TLoopbackListener() { ::close(FSocket); }
  int Port() const { return FPort; }
  int Connections() const {
    int count = 0;
    for (int client; (client = ::accept(FSocket, nullptr, nullptr)) >= 0; ++count) ::close(client);
    return count;
  }

 private:
  int FSocket = -1;
  int FPort = 0;
};

TEST(ExportPdf, HeaderBlockBodyPictureAndPageNumbersWithoutLoadingRemoteContent) {
  ScratchFolder scratch;
  TLoopbackListener server;
  const auto file = scratch.Write("inline_picture.eml", test::ReadFileBytes(test::TestDataPath("pdf/inline_picture.eml")));
  // The HTML part is base64 in the fixture; a copy with a plain HTML part names the listener.
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/remote-tracker.png";
  const auto plain = scratch.Write("remote.eml",
                                   "From: Tracker <t@example.org>\r\nSubject: remote\r\nMIME-Version: 1.0\r\n"
                                   "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Seen?</p><img src=\"" + remote +
                                       "\"><link rel=\"stylesheet\" href=\"" + remote + "\">\r\n");

  const auto out = scratch.Path() / "out";
  const ProgramRun run = RunProgram({"export", "pdf", "--out", out.string(), file.string(), plain.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto pdf = out / "inline_picture.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << run.errors;
  ASSERT_TRUE(std::filesystem::exists(out / "remote.pdf")) << run.errors;
  EXPECT_EQ(server.Connections(), 0) << "the remote picture was requested";

  std::string text;
  if (!CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1", text))
    GTEST_SKIP() << "pdftotext (Debian poppler-utils) is not available: " << text;
  for (const char* expected : {"From:", "Ирина Петрова <irina@example.org>", "Subject:", "Отчёт за квартал — Σύνοψη",
                               "Cc:", "Boss <boss@example.org>", "notes.txt (21 bytes)", "Добрый день! Квартальный отчёт готов.",
                               "Καλημέρα, η σύνοψη είναι παρακάτω.", "End of the report.", "Page 1 of 1"}) {
    SCOPED_TRACE(expected);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
  std::string info;
  ASSERT_TRUE(CommandOutput("pdfinfo '" + pdf.string() + "'", info)) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;

  // The inline picture is drawn: a solid green 120 x 60 block, which pdfimages lists.
  std::string images;
  ASSERT_TRUE(CommandOutput("pdfimages -list '" + pdf.string() + "'", images)) << images;
  EXPECT_NE(images.find(" 120    60 "), std::string::npos) << images;
}

// The web engine is in a module loaded only to render: the program itself does not need it, and
// without the module beside it "export pdf" says so and writes nothing.
TEST(ExportPdf, TheWebEngineIsLoadedOnlyToRender) {
  std::string libraries;
  ASSERT_TRUE(CommandOutput("ldd '" OSTREL_CLI_PROGRAM "'", libraries)) << libraries;
  EXPECT_EQ(libraries.find("libQt6WebEngineCore"), std::string::npos) << libraries;

  ScratchFolder scratch;
  const auto program = scratch.Path() / "ostrel-cli";
  std::filesystem::copy_file(OSTREL_CLI_PROGRAM, program);
  const auto out = scratch.Path() / "out";
  std::string errors;
  EXPECT_FALSE(CommandOutput("'" + program.string() + "' export pdf --quiet --out '" + out.string() + "' '" +
                                 test::SamplesPath("plain-text.eml").string() + "' 2>&1",
                             errors));
  EXPECT_NE(errors.find("PDF export is not available: ostrel-pdf.so is not installed beside the program"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("plain-text.pdf"), std::string::npos) << errors;
  EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::is_empty(out));
}


// A message with an attachment, an attached message and pictures found by file name, as one PDF
// with its attachments inside, read back with pdfdetach.
TEST(ExportPdf, AttachEmbedsEveryAttachmentWithItsBytesAndPrintsTheAttachedMessage) {
  ScratchFolder scratch;
  const auto file = scratch.Write(
      "outer.eml",
      "From: \"=?utf-8?b?0JDQu9C10LrRgdCw0L3QtNGA?=\" <alex@example.org>\r\nTo: b@example.org\r\n"
      "Subject: outer\r\nDate: Tue, 5 Mar 2024 14:07:00 +0100\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
      "--b\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"data.bin\"\r\n\r\nAAECA/7/\r\n"
      "--b\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"inner.eml\"\r\n\r\n"
      "From: c@example.org\r\nSubject: the inner message\r\n\r\ninner text\r\n"
      "--b--\r\n");
  const auto out = scratch.Path() / "out";
  const ProgramRun run = RunProgram({"export", "pdf", "--attach=print", "--quiet", "--out", out.string(), file.string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto pdf = out / "outer.pdf";
  std::string list;
  if (!CommandOutput("pdfdetach -list '" + pdf.string() + "' 2>&1", list))
    GTEST_SKIP() << "pdfdetach (Debian poppler-utils) is not available: " << list;
  EXPECT_EQ(list, "2 embedded files\n1: data.bin\n2: inner.eml\n");
  const auto saved = scratch.Path() / "saved";
  std::filesystem::create_directories(saved);
  ASSERT_TRUE(CommandOutput("pdfdetach -saveall -o '" + saved.string() + "' '" + pdf.string() + "'", list)) << list;
  EXPECT_EQ(test::ReadFileBytes(saved / "data.bin"), std::string("\x00\x01\x02\x03\xfe\xff", 6));
  EXPECT_EQ(test::ReadFileBytes(saved / "inner.eml"), "From: c@example.org\r\nSubject: the inner message\r\n\r\ninner text");

  std::string text;
  ASSERT_TRUE(CommandOutput("pdftotext -layout '" + pdf.string() + "' -", text)) << text;
  for (const char* expected : {"Александр <alex@example.org>", "data.bin (6 bytes) [embedded]", "see attached",
                               "the inner message", "inner text", "Page 1 of 2", "Page 2 of 2"}) {
    SCOPED_TRACE(expected);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("=?utf-8?"), std::string::npos);
  std::string check;
  EXPECT_TRUE(CommandOutput("qpdf --check '" + pdf.string() + "' 2>&1", check)) << check;
}

// The bundle: contents first with the page each message starts on, then the messages in list
// order; a bookmark per message under one per folder; the stamp on every page.
TEST(ExportPdf, BundleHasContentsBookmarksAndAStampOnEveryPage) {
  ScratchFolder scratch;
  std::vector<std::string> files;
  const char* kSubjects[] = {"first subject", "second subject", "third subject"};
  std::filesystem::create_directories(scratch.Path() / "a");
  std::filesystem::create_directories(scratch.Path() / "b");
  for (int i = 0; i < 3; ++i) {
    std::string body;
    for (int line = 0; line < (i == 1 ? 120 : 3); ++line) body += "line " + std::to_string(line) + "\r\n";
    files.push_back(scratch
                        .Write(std::string(i < 2 ? "a/" : "b/") + "m" + std::to_string(i) + ".eml",
                               "From: Sender " + std::to_string(i) + " <s@example.org>\r\nSubject: " + kSubjects[i] +
                                   "\r\nDate: Tue, 5 Mar 2024 14:0" + std::to_string(i) + ":00 +0000\r\n\r\n" + body)
                        .string());
  }
  const auto bundle = scratch.Path() / "case.pdf";
  std::vector<std::string> arguments = {"export", "pdf", "--quiet", "--jobs", "2", "--bundle", bundle.string(),
                                        "--stamp", "ABC-{page:06}"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const ProgramRun run = RunProgram(arguments);
  ASSERT_EQ(run.status, 0) << run.errors;

  std::string info;
  if (!CommandOutput("pdfinfo '" + bundle.string() + "' 2>&1", info))
    GTEST_SKIP() << "pdfinfo (Debian poppler-utils) is not available: " << info;
  const std::size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info;
  const int pages = std::stoi(info.substr(pagesAt + 6));
  ASSERT_GE(pages, 5);  // contents, one page, at least two pages, one page

  // Each page: its stamp; each message's subject on the page the contents promise.
  std::string contents;
  ASSERT_TRUE(CommandOutput("pdftotext -layout -f 1 -l 1 '" + bundle.string() + "' -", contents));
  std::size_t after = 0;
  for (const char* subject : kSubjects) {
    SCOPED_TRACE(subject);
    const std::size_t at = contents.find(subject, after);
    ASSERT_NE(at, std::string::npos) << contents;
    after = at;
    const std::size_t lineEnd = contents.find('\n', at);
    const std::string line = contents.substr(at, lineEnd - at);
    const int promised = std::stoi(line.substr(line.find_last_of(' ') + 1));
    std::string page;
    ASSERT_TRUE(CommandOutput("pdftotext -layout -f " + std::to_string(promised) + " -l " + std::to_string(promised) +
                                  " '" + bundle.string() + "' -",
                              page));
    EXPECT_NE(page.find(std::string("Subject: ") + subject), std::string::npos) << page;
  }
  for (int page = 1; page <= pages; ++page) {
    std::string text;
    ASSERT_TRUE(CommandOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                  bundle.string() + "' -",
                              text));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "ABC-%06d", page);
    EXPECT_NE(text.find(stamp), std::string::npos) << "page " << page << ": " << text;
  }

  std::string outline;
  if (!CommandOutput("qpdf --json --json-key=outlines '" + bundle.string() + "'", outline))
    GTEST_SKIP() << "qpdf is not available";
  // Two folders, the messages under them in list order, each pointing at its first page.
  const std::size_t folderA = outline.find((scratch.Path() / "a").string() + "\"");
  const std::size_t folderB = outline.find((scratch.Path() / "b").string() + "\"");
  ASSERT_NE(folderA, std::string::npos) << outline;
  ASSERT_NE(folderB, std::string::npos) << outline;
  // qpdf writes an entry's kids before its title: a folder's messages come right before it.
  EXPECT_LT(outline.find("first subject"), outline.find("second subject"));
  EXPECT_LT(outline.find("second subject"), folderA);
  EXPECT_LT(folderA, outline.find("third subject"));
  EXPECT_LT(outline.find("third subject"), folderB);
  EXPECT_NE(outline.find("2024-03-05 14:00 \xE2\x80\x94 Sender 0 <s@example.org> \xE2\x80\x94 first subject"),
            std::string::npos)
      << outline;
  std::string check;
  EXPECT_TRUE(CommandOutput("qpdf --check '" + bundle.string() + "' 2>&1", check)) << check;

  // An existing bundle is never replaced.
  const ProgramRun again = RunProgram(arguments);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("the file exists already"), std::string::npos) << again.errors;
}

// Word's HTML names its page (page:Section1); the heading and the text share page 1. Pictures the
// HTML names by file name are drawn.
TEST(ExportPdf, WordSectionPagePrintsTheBodyOnPageOneAndPicturesByFileNameAreDrawn) {
  ScratchFolder scratch;
  const auto word = scratch.Write(
      "word.eml",
      "From: a@example.org\r\nSubject: word\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><head><style>@page Section1 {size:8.5in 11.0in; margin:1.0in 1.25in 1.0in 1.25in;}\r\n"
      "div.Section1 {page:Section1;}</style></head><body><div class=Section1><p>Body of the Word message</p>"
      "</div></body></html>\r\n");
  const auto out = scratch.Path() / "out";
  const ProgramRun run = RunProgram({"export", "pdf", "--quiet", "--out", out.string(), word.string(),
                                     test::TestDataPath("pdf/picture_by_name.eml").string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string first;
  if (!CommandOutput("pdftotext -f 1 -l 1 '" + (out / "word.pdf").string() + "' - 2>&1", first))
    GTEST_SKIP() << "pdftotext (Debian poppler-utils) is not available: " << first;
  EXPECT_NE(first.find("Body of the Word message"), std::string::npos) << first;
  std::string info;
  ASSERT_TRUE(CommandOutput("pdfinfo '" + (out / "word.pdf").string() + "'", info));
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;

  std::string images;
  ASSERT_TRUE(CommandOutput("pdfimages -list '" + (out / "picture_by_name.pdf").string() + "'", images)) << images;
  // Both pictures (1 x 1 GIFs) are listed; the remote one is not loaded.
  int drawn = 0;
  for (std::size_t at = images.find(" image       1     1 "); at != std::string::npos;
       at = images.find(" image       1     1 ", at + 1))
    ++drawn;
  EXPECT_EQ(drawn, 2) << images;
}

// A message that takes longer than --pdf-timeout fails with that reason; the others are written,
// and the files and exit status do not depend on --jobs.
TEST(ExportPdf, TimeLimitFailsTheMessageAndTheRunGoesOnWithAnyNumberOfJobs) {
  ScratchFolder scratch;
  std::string rows;
  // About 900 pages, of which the first 500 are printed: many seconds, however fast the machine.
  for (int i = 0; i < 40000; ++i) rows += "<tr><td>" + std::to_string(i) + "</td><td>row</td></tr>";
  const auto heavy = scratch.Write("heavy.eml", "From: a@example.org\r\nSubject: heavy\r\nMIME-Version: 1.0\r\n"
                                                "Content-Type: text/html; charset=utf-8\r\n\r\n<table>" + rows +
                                                    "</table>\r\n");
  const auto light = scratch.Write("light.eml", "From: a@example.org\r\nSubject: light\r\n\r\nshort\r\n");
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    const auto out = scratch.Path() / (std::string("out") + jobs);
    const ProgramRun run = RunProgram({"export", "pdf", "--quiet", "--jobs", jobs, "--pdf-timeout", "4", "--out",
                                       out.string(), heavy.string(), light.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ostrel-cli export: Cannot write " + (out / "heavy.pdf").string() +
                              ": rendering took longer than 4 s\n");
    EXPECT_FALSE(std::filesystem::exists(out / "heavy.pdf"));
    EXPECT_TRUE(std::filesystem::exists(out / "light.pdf"));
  }
}

#else

TEST(ExportPdf, SaysItIsNotAvailableInThisBuild) {
  ScratchFolder scratch;
  const ProgramRun run = RunProgram({"export", "pdf", "--out", (scratch.Path() / "out").string(),
                                     test::SamplesPath("plain-text.eml").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "ostrel-cli export: PDF export is not available in this build (it has no Qt WebEngine)\n");
}

#endif

}  // namespace
}  // namespace ostrel::cli
