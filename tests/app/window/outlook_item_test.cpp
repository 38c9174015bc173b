// An Outlook .msg in the window: its converted message fills the views and the attachment list,
// and "Save as .eml..." writes the converted message, for the selected row and for every row.

#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

QString OutlookData(const char* name) {
  return QString::fromStdString(ostrel::test::TestDataPath(std::string("outlook/") + name).string());
}

TEST_F(WindowTest, OutlookItemShowsItsAttachmentsAndSavesAsEml) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(OutlookData("attachment_msg_inlineImg.msg"));
  Window->AddPath(OutlookData("msgInMsgInMsg.msg"));
  SelectRows({0});
  EXPECT_EQ(Attachments(), (QStringList{QStringLiteral("image001.png"), QStringLiteral("image002.png"),
                                        QStringLiteral("image003.png"), QStringLiteral("image006.jpg")}));
  EXPECT_TRUE(SourceText().contains(QStringLiteral("cid:image001.png@01D0A524.96D40F30")));

  const fs::path single = out.Path() / "chosen.eml";
  Dialogs.SaveAnswers = {QString::fromStdString(single.string())};
  Trigger("exportSelectedEml");
  EXPECT_EQ(Dialogs.ProposedSaveNames, QStringList{QStringLiteral("attachment_msg_inlineImg.eml")});
  EXPECT_NE(ostrel::test::ReadFileBytes(single).find("Subject: How to use and check database files from device\r\n"),
            std::string::npos);

  const fs::path all = out.Path() / "all";
  fs::create_directories(all);
  Dialogs.FolderAnswers = {{QString::fromStdString(all.string())}};
  Trigger("exportAllEml");
  EXPECT_TRUE(fs::is_regular_file(all / "attachment_msg_inlineImg.eml"));
  EXPECT_TRUE(fs::is_regular_file(all / "msgInMsgInMsg.eml"));
  EXPECT_TRUE(Dialogs.Errors.isEmpty());

  // A picture of the window as a desktop shows it (under Xvfb, with OSTREL_SCREENSHOT_DIR set).
  if (const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR")) {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->setGeometry(Window->screen()->availableGeometry());
    SelectRows({0});
    WaitForPreview();
    QTest::qWait(1500);
    Window->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/ostrel_outlook_item.png"));
  }
}

// A message with a TNEF part (winmail.dat): the files in it are in the attachment list beside it,
// and its RTF body is the message's text (and, as it was written, a file beside them).
TEST_F(WindowTest, TnefPartShowsTheFilesItHolds) {
  Window->AddPath(QString::fromStdString(ostrel::test::TestDataPath("tnef_parts/tnef_with_text.eml").string()));
  Window->AddPath(QString::fromStdString(ostrel::test::TestDataPath("tnef_parts/tnef_rtf_only.eml").string()));
  SelectRows({0});
  EXPECT_EQ(Attachments(), (QStringList{QStringLiteral("winmail.dat"), QStringLiteral("AUTHORS"),
                                        QStringLiteral("README")}));
  SelectRows({1});
  // Its RTF body is kept as body.rtf beside the HTML made from it.
  EXPECT_EQ(Attachments(), (QStringList{QStringLiteral("WINMAIL.DAT"), QStringLiteral("body.rtf")}));
  if (const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR")) {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->setGeometry(Window->screen()->availableGeometry());
    SelectRows({1});
    WaitForPreview();
    QTest::qWait(1500);
    Window->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/ostrel_tnef_part.png"));
  }
}

}  // namespace
}  // namespace ostrel::app::test
