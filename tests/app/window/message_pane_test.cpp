// The message pane as a person meets it: the header pane over the views, the preview of messages
// without HTML, the message's own pictures, the remote-content bar, forwarded messages and the
// trail back, and a row that cannot be read.

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include "app/window/header_pane.h"
#include "app/window/preview_view.h"
#include "tests/app/window/window_fixture.h"
#include "tests/service/test_web_server.h"
#include "tests/support/screenshot.h"

namespace ostrel::app::test {
namespace {

using ostrel::test::TTestWebServer;

class MessagePaneTest : public WindowTest {
 protected:
  QString Label(const char* name) const { return Window->findChild<QLabel*>(QLatin1String(name))->text(); }
  bool Shown(const char* name) const { return Window->findChild<QWidget*>(QLatin1String(name))->isVisibleTo(Window.get()); }
  TPreviewView* Preview() const { return Window->findChild<TPreviewView*>(QStringLiteral("previewView")); }
  QList<QToolButton*> Chips() const {
    return Window->findChildren<QToolButton*>(QStringLiteral("attachmentChip"));
  }
  void ShowFile(const QString& path) {
    Window->AddPath(path);
    SelectRows({FileList()->rowCount() - 1});
  }
};

TEST_F(MessagePaneTest, HeaderPaneShowsDecodedFieldsFoldedRecipientsAndChips) {
  Window->show();
  ShowFile(WindowData("newsletter.eml"));
  EXPECT_EQ(Label("headerSubject"), QStringLiteral("Spring newsletter \u2013 caf\u00e9 news"));
  EXPECT_EQ(Label("headerFrom"), QStringLiteral("\u00c5sa Bj\u00f6rk <asa@brimlow.example>"));
  EXPECT_EQ(Label("headerTo"), QStringLiteral("J\u00f6rg M\u00fcller <joerg@example.org>, Ada Lovelace <ada@example.org>, "
                                              "bob@example.org and 3 more"));
  EXPECT_EQ(Label("headerCc"), QStringLiteral("Zo\u00eb <zoe@example.org>"));
  const QDateTime date(QDate(2024, 3, 5), QTime(14, 7), Qt::LocalTime);  // TZ=UTC in tests
  EXPECT_EQ(Label("headerDate"), QLocale::system().toString(date, QLocale::LongFormat));
  // Each value has its caption beside it (the pane was cleared before it was filled).
  for (const char* caption : {"headerFromCaption", "headerToCaption", "headerCcCaption", "headerDateCaption"}) {
    SCOPED_TRACE(caption);
    EXPECT_TRUE(Shown(caption));
    EXPECT_EQ(Label(caption), QString::fromLatin1(caption).mid(6).chopped(7) + u':');
  }

  // A click on the folded list shows everyone.
  auto* to = Window->findChild<QLabel*>(QStringLiteral("headerTo"));
  QTest::mouseClick(to, Qt::LeftButton);
  EXPECT_TRUE(Label("headerTo").endsWith(QStringLiteral("dave@example.org, erin@example.org"))) << Label("headerTo").toStdString();

  // One chip: the programme. The two pictures the text shows are not offered beside it, but stay in
  // the Attachments view (and its exports).
  const QList<QToolButton*> chips = Chips();
  ASSERT_EQ(chips.size(), 1);
  EXPECT_EQ(chips[0]->text(), QStringLiteral("programme.pdf (70 bytes)"));
  EXPECT_FALSE(chips[0]->icon().isNull());
  EXPECT_EQ(Attachments().size(), 3);
  const int pdf = int(Attachments().indexOf(QStringLiteral("programme.pdf")));
  ASSERT_GE(pdf, 0);

  // A click opens the attachment with the desktop's program from a folder only this user enters.
  chips[0]->click();
  ASSERT_EQ(Shell.OpenedUrls.size(), 1);
  const QString opened = Shell.OpenedUrls[0].toLocalFile();
  EXPECT_TRUE(opened.endsWith(QStringLiteral("/programme.pdf"))) << opened.toStdString();
  EXPECT_EQ(ostrel::test::ReadFileBytes(opened.toStdString()),
            ostrel::test::ReadFileBytes(WindowData("attachment.pdf").toStdString()));
  struct stat info {};
  ASSERT_EQ(::stat(QFileInfo(opened).dir().absolutePath().section(u'/', 0, -2).toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Save As from the chip's menu.
  const QString target = QString::fromStdString((Data.Path() / "saved.pdf").string());
  Dialogs.SaveAnswers.push_back(target);
  emit Window->findChild<THeaderPane*>(QStringLiteral("headerPane"))->AttachmentSaveAsRequested(pdf);
  EXPECT_EQ(Dialogs.ProposedSaveNames, QStringList{QStringLiteral("programme.pdf")});
  EXPECT_EQ(ostrel::test::ReadFileBytes(target.toStdString()), ostrel::test::ReadFileBytes(WindowData("attachment.pdf").toStdString()));
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

TEST_F(MessagePaneTest, MessageWithoutHtmlShowsItsPlainTextInThePreview) {
  ShowFile(WindowData("forwarded.eml"));
  ASSERT_TRUE(WaitForPreview());
  const QString served = QString::fromUtf8(Preview()->ServedHtml());
  EXPECT_TRUE(served.contains(QStringLiteral("<pre>Ada, see the forwarded minutes below.")));
  EXPECT_TRUE(served.contains(QStringLiteral("<a href=\"https://brimlow.example/board\">https://brimlow.example/board</a>.")));
  EXPECT_TRUE(PreviewDocument().contains(QStringLiteral("see the forwarded minutes")));
  // The HTML source view stays empty, as do the HTML exports.
  EXPECT_TRUE(SourceText().isEmpty());
  EXPECT_FALSE(Shown("remoteContentBar"));
  // The text view wraps long lines.
  EXPECT_EQ(Window->findChild<QPlainTextEdit*>(QStringLiteral("textView"))->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(MessagePaneTest, InlinePicturesComeFromTheMessageAndRemoteOnesAreCounted) {
  Window->show();
  ShowFile(WindowData("newsletter.eml"));
  ASSERT_TRUE(WaitForPreview());
  // The logo by cid:, the banner by Content-Location, both served by the preview from memory.
  QElapsedTimer timer;
  timer.start();
  while (Preview()->ServedResources().size() < 2 && timer.elapsed() < 10000) QTest::qWait(20);
  ASSERT_EQ(Preview()->ServedResources().size(), 2);
  const QString document = PreviewDocument();
  EXPECT_FALSE(document.contains(QStringLiteral("cid:")));
  EXPECT_TRUE(SourceText().contains(QStringLiteral("cid:logo@brimlow.example")));  // the source stays as it was
  EXPECT_TRUE(Shown("remoteContentBar"));
  EXPECT_EQ(Label("remoteContentLabel"), QStringLiteral("Remote content blocked: 3 items from 2 hosts."));
}

TEST_F(MessagePaneTest, LoadRemoteContentIsTheOnlyWayRemoteLoadsHappen) {
  TTestWebServer server;
  const std::string message =
      "From: a@example.org\r\nSubject: Remote\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n"
      "<html><body><img src=\"http://127.0.0.1:" + std::to_string(server.Port()) + "/pixel.gif\"></body></html>\r\n";
  const QString path = QString::fromStdString(Data.Write("remote.eml", message).string());
  Window->show();
  ShowFile(path);
  ASSERT_TRUE(WaitForPreview());
  QTest::qWait(1500);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Label("remoteContentLabel"), QStringLiteral("Remote content blocked: 1 item from 1 host."));

  Window->findChild<QPushButton*>(QStringLiteral("loadRemoteContent"))->click();
  ASSERT_TRUE(WaitForPreview());
  QElapsedTimer timer;
  timer.start();
  while (server.Requests().empty() && timer.elapsed() < 20000) QTest::qWait(50);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Path, "/pixel.gif");
  EXPECT_FALSE(Shown("remoteContentBar"));

  // The next message is closed again.
  ShowFile(WindowData("newsletter.eml"));
  ASSERT_TRUE(WaitForPreview());
  EXPECT_TRUE(Shown("remoteContentBar"));
}

TEST_F(MessagePaneTest, ForwardedMessageOpensAsAMessageAndBackReturns) {
  ShowFile(WindowData("forwarded.eml"));
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("minutes.eml")});
  EXPECT_FALSE(Shown("messageTrail"));

  // Double-click in the attachment list.
  auto* list = Window->findChild<QTreeWidget*>(QStringLiteral("attachmentsList"));
  list->setCurrentItem(list->topLevelItem(0));
  emit list->itemDoubleClicked(list->topLevelItem(0), 0);
  EXPECT_TRUE(Shown("messageTrail"));
  EXPECT_EQ(Label("messageTrailLabel"), QStringLiteral("forwarded.eml \u203A minutes.eml"));
  EXPECT_EQ(Label("headerSubject"), QStringLiteral("Minutes of the board meeting"));
  EXPECT_EQ(Label("headerFrom"), QStringLiteral("Hana Novak <hana@example.net>"));
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("votes.csv")});
  ASSERT_TRUE(WaitForPreview());
  EXPECT_TRUE(PreviewDocument().contains(QStringLiteral("The board met on Monday.")));
  EXPECT_TRUE(Shell.OpenedUrls.isEmpty());

  // Its own exports: the HTML of the forwarded message under its own name.
  const QString target = QString::fromStdString((Data.Path() / "minutes.html").string());
  Dialogs.SaveAnswers.push_back(target);
  Trigger("exportSelectedHtml");
  EXPECT_EQ(Dialogs.ProposedSaveNames.value(0), QStringLiteral("minutes.html"));
  EXPECT_NE(ostrel::test::ReadFileBytes(target.toStdString()).find("The board met on Monday."), std::string::npos);

  Window->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
  EXPECT_FALSE(Shown("messageTrail"));
  EXPECT_EQ(Label("headerSubject"), QStringLiteral("Fwd: Minutes of the board meeting"));
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("minutes.eml")});

  // The header pane's chip opens it too.
  ASSERT_EQ(Chips().size(), 1);
  Chips()[0]->click();
  EXPECT_EQ(Label("headerSubject"), QStringLiteral("Minutes of the board meeting"));
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

// Pictures of the pane at 1366 x 850 (app/window/screenshot.sh takes them under Xvfb).
TEST_F(MessagePaneTest, PaneScreenshots) {
  Window->resize(1366, 850);
  Window->AddPath(WindowData("newsletter.eml"));
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(WindowData("forwarded.eml"));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  const struct { int row; const char* file; bool openForwarded; } kShots[] = {
      {0, "pane_newsletter.png", false}, {1, "pane_plain_text.png", false}, {2, "pane_forwarded.png", true}};
  for (const auto& shot : kShots) {
    SelectRows({shot.row});
    if (shot.openForwarded) Chips()[0]->click();
    ASSERT_TRUE(WaitForPreview());
    QTest::qWait(1500);  // the engine paints after it reports the load
    ostrel::test::SaveScreenshot(*Window, shot.file);
  }
}

}  // namespace
}  // namespace ostrel::app::test
