// The single-message functions the window calls on a selected row (views, one attachment, all
// attachments) take messages inside archives as well as message files.

#include <gtest/gtest.h>

#include "app/core/attachment_list.h"
#include "app/core/exports.h"
#include "app/core/file_failure.h"
#include "app/core/message_texts.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using test::ScratchFolder;

// Message 2 carries an attachment; message 1 has none, so the right message must be read.
constexpr char kArchive[] =
    "From a@example.org Mon Jan  1 10:00:00 2001\nSubject: plain one\n\nfirst body\n\n"
    "From b@example.org Tue Jan  2 11:00:00 2001\nSubject: with file\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
    "--b\nContent-Type: text/plain\n\nsee the notes\n"
    "--b\nContent-Type: text/plain; name=\"notes.txt\"\nContent-Disposition: attachment; filename=\"notes.txt\"\n\n"
    "note line\n--b--\n";

TEST(ArchiveMessageViews, ViewsAndAttachmentsOfAnArchiveMessage) {
  ScratchFolder folder;
  const auto archive = folder.Write("archive.mbox", kArchive);
  const TMessageRef second{archive, "2"};

  const TMessageViews views = ReadEMLFileViews(second);
  EXPECT_EQ(views.text, u"see the notes\r\n");
  EXPECT_EQ(views.attachments, (TTextList{u"notes.txt"}));
  EXPECT_EQ(ReadEMLFileViews(TMessageRef{archive, "1"}).text, u"first body\r\n");

  const auto one = folder.Path() / "one.txt";
  EXPECT_TRUE(SaveAttachment(0, one, second));
  EXPECT_EQ(test::ReadFileBytes(one), "note line");
  EXPECT_FALSE(SaveAttachment(1, one, second));

  const auto out = folder.Path() / "out";
  std::filesystem::create_directory(out);
  const TExportResult result = SaveAttachmentsToFolder(out, second);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.written, (std::vector<std::filesystem::path>{out / "notes.txt"}));

  // A message the archive does not hold is an error naming the file, as for a file that is missing.
  try {
    ReadEMLFileViews(TMessageRef{archive, "7"});
    FAIL() << "no error";
  } catch (const EFileFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(archive.string()), std::string::npos) << failure.what();
  }
}

TEST(ArchiveMessageViews, PstMessageShowsItsText) {
  const auto pst = ostrel::test::TestDataPath("archives") / "pst/apache-tika/testPST_variousBodyTypes.pst";
  const TMessageViews views = ReadEMLFileViews(TMessageRef{pst, "Inbox/tmp#1"});
  EXPECT_NE(views.text.find(u"original"), std::u16string::npos) << mail::ToUtf8(views.text);
  EXPECT_FALSE(views.original.empty());
}

}  // namespace
}  // namespace ostrel::core
