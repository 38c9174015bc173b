// ostrel-cli export pdf, run as the built program: without a display, on a message with an inline
// picture, non-Latin text and a remote picture, read back with poppler-utils.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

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
