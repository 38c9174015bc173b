// Outlook items among message files: recognised by their first bytes whatever their name, read as
// converted Internet messages, taken by the folder scan, and written by the .eml export.

#include "app/core/converted_message.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/core/exports.h"
#include "app/core/file_scan.h"
#include "app/core/message_texts.h"
#include "mail/model/exceptions.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using std::filesystem::path;

path OutlookFixture(const char* name) { return test::TestDataPath(std::string("outlook/") + name); }

// The copy has an .eml name but Outlook content, so a reader going by the extension would parse it
// as an Internet message. Kind, subject and attachment names must still be those of the item.
TEST(ConvertedMessage, AnOutlookItemIsReadByContentWhateverItsName) {
  test::ScratchFolder scratch;
  const path renamed = scratch.Path() / "looks-like.eml";
  std::filesystem::copy_file(OutlookFixture("attachmentFiles.msg"), renamed);
  EXPECT_EQ(MessageFileKind(renamed), TMessageFileKind::Outlook);
  const auto message = LoadMessageFile(renamed);
  EXPECT_EQ(message->Subject(), u"attachmentFiles");
  const TMessageViews views = MessageViews(*message);
  EXPECT_EQ(views.attachments, (TTextList{u"jpg.jpg", u"png.png", u"tif.tif"}));
  // An Internet message is left to the reader untouched.
  const path eml = test::TestDataPath("core/multipart.eml");
  EXPECT_EQ(MessageFileKind(eml), TMessageFileKind::Internet);
  // An Internet message gives no converted text, and InternetMessageBytes returns the file's bytes
  // exactly as they stand on disk, line ends included.
  EXPECT_FALSE(ConvertedMessage(eml).has_value());
  EXPECT_EQ(InternetMessageBytes(eml), test::ReadFileBytes(eml));
}

TEST(ConvertedMessage, ATnefFileOpensAsAMessageWithItsAttachmentsAndRtfBody) {
  test::ScratchFolder scratch;
  const path winmail = scratch.Path() / "winmail.dat";
  std::filesystem::copy_file(test::TestDataPath("formats/tnef/two-files.tnef"), winmail);
  EXPECT_EQ(MessageFileKind(winmail), TMessageFileKind::Tnef);
  const auto message = LoadMessageFile(winmail);
  EXPECT_EQ(message->Subject(), u"two files");
  EXPECT_EQ(MessageViews(*message).attachments, (TTextList{u"AUTHORS", u"README"}));
  // A body stored only as RTF becomes text and simple HTML.
  const TMessageViews rtf = MessageViews(*LoadMessageFile(test::TestDataPath("formats/tnef/rtf.tnef")));
  EXPECT_NE(rtf.text.find(u"Senior Engineer/QADirector Team"), std::u16string::npos) << mail::ToUtf8(rtf.text);
  EXPECT_NE(rtf.html.find(u"<b>ag'alga'kgk"), std::u16string::npos) << mail::ToUtf8(rtf.html);
}

TEST(ConvertedMessage, ADamagedItemNamesTheFile) {
  test::ScratchFolder scratch;
  // The first eight bytes are the signature of a compound file, but the hundred 'x' after them are
  // no valid header, so the item starts out right and still cannot be loaded.
  const path broken = scratch.Write("broken.msg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, 'x'));
  try {
    (void)LoadMessageFile(broken);
    // FAIL ends the test without throwing, so the handler below cannot take a load that succeeds
    // for the expected error.
    FAIL() << "no error";
  } catch (const mail::EMailMessageCannotLoad& error) {
    EXPECT_NE(std::string(error.what()).find(broken.string()), std::string::npos) << error.what();
  }
}

TEST(ConvertedMessage, BothScansTakeOutlookItemsAndTnefFilesByContent) {
  test::ScratchFolder scratch;
  // Without an extension, as "quick" and "att00001" are, a file can be taken by its content alone;
  // "named.msg" has the same bytes and qualifies by name too.
  std::filesystem::copy_file(OutlookFixture("quick.msg"), scratch.Path() / "quick");
  std::filesystem::copy_file(OutlookFixture("quick.msg"), scratch.Path() / "named.msg");
  std::filesystem::copy_file(test::TestDataPath("formats/tnef/two-files.tnef"), scratch.Path() / "winmail.dat");
  std::filesystem::copy_file(test::TestDataPath("formats/tnef/two-files.tnef"), scratch.Path() / "att00001");
  // The signature alone is not enough to be taken: the eight bytes are right, what follows them is
  // not, and the expected names leave this file out.
  scratch.Write("other.bin", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "not a compound file");
  // The text of an Internet message does not make a file qualify by content: under a .txt name it
  // is passed over.
  scratch.Write("notes.txt", "From: a@b\r\n\r\nx\r\n");
  // Nothing but regular files is opened to look: opening a FIFO without a writer would block.
  ASSERT_EQ(mkfifo((scratch.Path() / "pipe").c_str(), 0600), 0);
  const std::vector<std::string> expected{"att00001", "named.msg", "quick", "winmail.dat"};
  std::vector<path> found;
  ScanFolder(scratch.Path(), found);
  std::vector<std::string> names;
  for (const auto& file : found) names.push_back(file.filename().string());
  // ScanFolder is held to no order among siblings, so its names are sorted before the comparison.
  // The second scan is compared unsorted, because name order is what it must deliver.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  names.clear();
  ScanFolderInNameOrder(scratch.Path(), [&](const path& file) {
    names.push_back(file.filename().string());
    return true;
  });
  EXPECT_EQ(names, expected);
}

TEST(ConvertedMessage, EmlExportWritesTheConvertedItemAndCopiesInternetMessages) {
  test::ScratchFolder scratch;
  const path out = scratch.Path() / "out";
  std::filesystem::create_directories(out);
  const auto result =
      ExportMessages({OutlookFixture("msgInMsgInMsg.msg"), test::TestDataPath("core/multipart.eml")}, out, ekEml);
  ASSERT_EQ(result.written.size(), 2u);
  EXPECT_EQ(result.written[0], out / "msgInMsgInMsg.eml");
  // The same conversion, but for its multipart boundaries, which are new random ones for every message.
  const auto withoutBoundaries = [](std::string text) {
    // The marker takes 9 characters and the 24 after it are the changing part, 33 in all, replaced
    // together. The replacement begins with the same marker, so the search goes on from at + 1;
    // searching again from at would find it forever. A marker near the end takes just what is
    // left.
    for (std::size_t at = text.find("=_ostrel_"); at != std::string::npos; at = text.find("=_ostrel_", at + 1))
      text.replace(at, std::min<std::size_t>(33, text.size() - at), "=_ostrel_BOUNDARY");
    return text;
  };
  // ConvertedMessage runs a second time here and draws its own boundaries, so the raw bytes would
  // differ even after a correct export.
  EXPECT_EQ(withoutBoundaries(test::ReadFileBytes(result.written[0])),
            withoutBoundaries(*ConvertedMessage(OutlookFixture("msgInMsgInMsg.msg"))));
  EXPECT_EQ(test::ReadFileBytes(result.written[1]), test::ReadFileBytes(test::TestDataPath("core/multipart.eml")));
  // The written file reads back as the item did.
  EXPECT_EQ(LoadMessageFile(result.written[0])->Subject(), u"I have sub attachments!");
}

}  // namespace
}  // namespace ostrel::core
