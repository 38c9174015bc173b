/*
 * Runs the message exports into scratch folders and compares the names, bytes and modes of what
 * they write. Target names come from the message's base name or the attachment's own name. A
 * folder export that finds a name taken numbers its file, as in "multipart (2).txt", while
 * SaveAttachment replaces the file it is given. A failure goes to onFailure, whose answer decides
 * whether the run goes on; without a handler it is thrown as EFileFailure.
 */
#include "app/core/exports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/core/base_name.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using std::filesystem::path;

path Fixture(const char* name) { return test::TestDataPath(std::string("core/") + name); }

// Lists one level and includes subfolders, so a test can also show that nothing else appeared
// beside its output folder. The set makes the comparison independent of the directory's order.
std::set<std::string> FolderNames(const path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The last row differs from std::filesystem::path::stem, which would keep ".eml" whole as a name
// with a leading dot; here the result is empty.
TEST(BaseName, Cases) {
  struct Case { const char* name; const char* file; const char* expected; };
  constexpr Case kCases[] = {
      {"extension removed", "/in/mail.eml", "mail"},
      {"only the last extension", "/in/report.final.eml", "report.final"},
      {"no extension kept whole", "/in/message", "message"},
      {"dot in the folder only", "/in.box/message", "message"},
      {"name that is only an extension", "/in/.eml", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BaseName(c.file), path(c.expected));
  }
}

TEST(ExportMessages, AllKindsNamesAndBytes) {
  test::ScratchFolder scratch;
  // Takes the plain name in advance, so the first attachment called report.pdf must become "report
  // (2).pdf" and the second "report (3).pdf".
  scratch.Write("report.pdf", "already here");
  const TExportResult result = ExportMessages({Fixture("multipart.eml"), Fixture("plain_uue.eml")}, scratch.Path(),
                                              ekHtml | ekText | ekOriginal | ekAttachments);
  EXPECT_TRUE(result.completed);
  EXPECT_TRUE(result.failures.empty());
  // The order is part of the check: message by message, and within one message HTML, text,
  // original, then attachments. Text and original both end in .txt, so the original, written
  // second, gets the "(2)".
  const std::vector<path> expectedWritten = {
      scratch.Path() / "multipart.html",   scratch.Path() / "multipart.txt",  scratch.Path() / "multipart (2).txt",
      scratch.Path() / "report (2).pdf",   scratch.Path() / "part 5.bin",     scratch.Path() / "report (3).pdf",
      scratch.Path() / "plain_uue.html",
      scratch.Path() / "plain_uue.txt",    scratch.Path() / "plain_uue (2).txt", scratch.Path() / "notes.txt",
  };
  EXPECT_EQ(result.written, expectedWritten);
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "report.pdf"), "already here");
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "multipart.html"),
            "<html><body><p>Figures for the quarter</p></body></html>\r\n");
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "multipart.txt"),
            "Figures for the quarter: \xE2\x82\xAC 1,204.\r\nNorth is up.\r\n");
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "report (2).pdf"), "%PDF-1.4\nfirst\n");
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "report (3).pdf"), "%PDF-1.5\nsecond\n");
  // A message without HTML: its plain text as a page.
  const std::string page = test::ReadFileBytes(scratch.Path() / "plain_uue.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<pre>Hi Hana,\r\n\r\nhere are the notes."), std::string::npos);
  // Attachment bytes keep their bare line feeds, whereas the exported message text has CRLF line
  // ends.
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "notes.txt"), "Ostrel notes\nline two\n");
  // The original export is not the raw .eml: it begins with the body, and the header lines come
  // after it, which is why Subject is searched for behind a line break.
  const std::string original = test::ReadFileBytes(scratch.Path() / "plain_uue (2).txt");
  EXPECT_EQ(original.rfind("Hi Hana,\r\n", 0), 0u);
  EXPECT_NE(original.find("\r\nSubject: Meeting notes\r\n"), std::string::npos);
}

TEST(ExportMessages, AttachmentFilesGetTheModeOfNewFiles) {
  test::ScratchFolder scratch;
  SaveAttachmentsToFolder(scratch.Path(), Fixture("plain_uue.eml"));
  // A file created plainly with 0666 shows what the current umask leaves of the mode, so the test
  // holds under any umask. An attachment left with the 0600 of a private temporary file would
  // differ from it under the usual 022.
  const int probe = ::open((scratch.Path() / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(probe, 0);
  ::close(probe);
  struct stat written {}, expected {};
  ASSERT_EQ(::stat((scratch.Path() / "notes.txt").c_str(), &written), 0);
  ASSERT_EQ(::stat((scratch.Path() / "probe").c_str(), &expected), 0);
  EXPECT_EQ(written.st_mode, expected.st_mode);
}

TEST(SaveAllHtml, RunsTwiceAndSameBaseNamesNeverReplace) {
  test::ScratchFolder scratch;
  const path other = scratch.Path() / "other";
  const path out = scratch.Path() / "out";
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(out);
  // A different message under the same file name, so both inputs have the base name "multipart"
  // though they come from different folders.
  std::filesystem::copy_file(Fixture("single_html.eml"), other / "multipart.eml");
  const std::vector<path> files = {Fixture("multipart.eml"), other / "multipart.eml"};
  SaveAllHtml(files, out);
  SaveAllHtml(files, out);
  EXPECT_EQ(FolderNames(out), (std::set<std::string>{"multipart.html", "multipart (2).html", "multipart (3).html",
                                                      "multipart (4).html"}));
  // The first run writes the plain name and (2), the second (3) and (4). Numbers 2 and 4 thus both
  // come from the copy in "other" and must be equal.
  EXPECT_EQ(test::ReadFileBytes(out / "multipart (4).html"), test::ReadFileBytes(out / "multipart (2).html"));
}

TEST(SaveAllText, TextAndOriginalShareTheExtension) {
  test::ScratchFolder scratch;
  SaveAllText({Fixture("single_html.eml")}, scratch.Path());
  SaveAllOriginal({Fixture("single_html.eml")}, scratch.Path());
  // A message with only HTML: the text of its HTML.
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "single_html.txt"), "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen\r\n");
  EXPECT_NE(test::ReadFileBytes(scratch.Path() / "single_html (2).txt").find("Subject: Monthly letter\r\n"),
            std::string::npos);
}

TEST(ExportMessages, FolderHoldingTheNameIsPassedOver) {
  test::ScratchFolder scratch;
  // A folder counts as a taken name just as a file does; trying to write to "scan.pdf" itself
  // would fail.
  std::filesystem::create_directory(scratch.Path() / "scan.pdf");
  const TExportResult result = SaveAllAttachmentsToFolder({Fixture("preamble_only.eml")}, scratch.Path());
  EXPECT_EQ(result.written, std::vector<path>{scratch.Path() / "scan (2).pdf"});
}

// A message whose attachment names would leave the folder or fail the export.
std::string HostileNamesMessage() {
  std::string message =
      "From: a@example.com\r\nSubject: names\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
  // The first two names mean the parent and the current folder. The other two use the
  // percent-encoded form, where %2F decodes to a slash and %01 and %1B to control characters, so
  // names have to be cleaned after decoding.
  const char* dispositions[] = {
      "filename=\"..\"",
      "filename=\".\"",
      "filename*=utf-8''..%2F..%2Fescape.txt",
      "filename*=utf-8''evil%01name%1B.txt",
  };
  std::vector<std::string> all(std::begin(dispositions), std::end(dispositions));
  // With its extension this name has 304 characters, more than the 255 bytes common Linux file
  // systems allow for one name.
  all.push_back("filename=\"" + std::string(300, 'x') + ".pdf\"");
  for (const auto& disposition : all) {
    // Every part carries the same base64 body, "QUJD", which decodes to "ABC".
    message += "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
               "Content-Disposition: attachment; " + disposition + "\r\n\r\nQUJD\r\n";
  }
  return message + "--b--\r\n";
}

TEST(SaveAllAttachmentsToFolder, UnsafeNamesStayInsideTheFolder) {
  test::ScratchFolder scratch;
  const path message = scratch.Write("hostile.eml", HostileNamesMessage());
  const path out = scratch.Path() / "out";
  std::filesystem::create_directory(out);
  const TExportResult result = SaveAllAttachmentsToFolder({message}, out);
  EXPECT_TRUE(result.failures.empty());
  // Dots standing alone, slashes and control characters become underscores. The long name is cut
  // to 240 characters with its extension kept: 236 'x' and ".pdf".
  EXPECT_EQ(FolderNames(out), (std::set<std::string>{"__", "_", ".._.._escape.txt", "evil_name_.txt",
                                                     std::string(236, 'x') + ".pdf"}));
  for (const auto& name : FolderNames(out)) EXPECT_EQ(test::ReadFileBytes(out / name), "ABC") << name;
  // A ".." taken literally would have left a file here, one level above "out".
  EXPECT_EQ(FolderNames(scratch.Path()), (std::set<std::string>{"hostile.eml", "out"}));
}

TEST(ExportMessages, UnreadableMessageWithoutHandlerEndsTheRun) {
  test::ScratchFolder scratch;
  const path missing = scratch.Path() / "gone.eml";
  const std::vector<path> files = {Fixture("single_html.eml"), missing, Fixture("multipart.eml")};
  try {
    SaveAllHtml(files, scratch.Path());
    FAIL() << "no error";
  } catch (const EFileFailure& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot load message from file " + missing.string());
    EXPECT_EQ(error.Failure().messageFile, missing);
  }
  // The message before the missing one stays exported, and the one after it is not reached.
  EXPECT_EQ(FolderNames(scratch.Path()), std::set<std::string>{"single_html.html"});
}

TEST(ExportMessages, HandlerCarriesOnPastFailures) {
  test::ScratchFolder scratch;
  const path missing = scratch.Path() / "gone.eml";
  const path out = scratch.Path() / "out";
  std::filesystem::create_directory(out);
  std::vector<std::size_t> seen;
  std::vector<std::string> reported;
  TExportOptions options;
  options.onMessage = [&](std::size_t index, const path&) { seen.push_back(index); };
  options.onFailure = [&](const TFileFailure& failure) {
    reported.push_back(failure.text);
    // Returning true carries on with the next message.
    return true;
  };
  const TExportResult result =
      ExportMessages({missing, Fixture("preamble_only.eml")}, out, ekHtml | ekAttachments, options);
  EXPECT_TRUE(result.completed);
  // onMessage is called for the message that cannot be loaded as well, so the indexes have no gap.
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
  // Two kinds were asked for, but a message that cannot be loaded is reported once, not once for
  // each kind.
  EXPECT_EQ(reported, std::vector<std::string>{"Cannot load message from file " + missing.string()});
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(FolderNames(out), (std::set<std::string>{"preamble_only.html", "scan.pdf"}));
}

TEST(ExportMessages, WriteFailureNamesTheTargetAndHandlerCanStop) {
  test::ScratchFolder scratch;
  // Not created on purpose: the export does not make its output folder, so the first write fails.
  const path out = scratch.Path() / "missing";
  int calls = 0;
  TExportOptions options;
  options.onFailure = [&](const TFileFailure& failure) {
    ++calls;
    EXPECT_EQ(failure.text, "Cannot write " + (out / "multipart.html").string() + ": No such file or directory");
    EXPECT_EQ(failure.messageFile, Fixture("multipart.eml"));
    return false;
  };
  const TExportResult result =
      ExportMessages({Fixture("multipart.eml"), Fixture("single_html.eml")}, out, ekHtml, options);
  EXPECT_FALSE(result.completed);
  // Had the run gone on after the false, the second message would have failed in the same folder
  // and raised the count to 2.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(result.written.empty());
}

TEST(SaveAttachment, ReplacesTheChosenFile) {
  test::ScratchFolder scratch;
  // The old content is longer than the attachment, so writing over it without truncating would
  // leave its tail in the file.
  const path target = scratch.Write("chosen.pdf", "previous content, longer than the new one");
  EXPECT_TRUE(SaveAttachment(0, target, Fixture("multipart.eml")));
  EXPECT_EQ(test::ReadFileBytes(target), "%PDF-1.4\nfirst\n");
  // The message has three attachments, counted from 0, so 3 is the first index past the end: the
  // call returns false and creates no file.
  EXPECT_FALSE(SaveAttachment(3, scratch.Path() / "none.pdf", Fixture("multipart.eml")));
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "none.pdf"));
}

}  // namespace
}  // namespace ostrel::core
