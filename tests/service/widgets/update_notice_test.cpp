#include "service/widgets/update_notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>


#include "tests/service/widgets/test_language.h"
#include "tests/support/recording_shell.h"
#include "tests/support/screenshot.h"

namespace ostrel::service {
namespace {

// The desktop the notices of a test open their addresses with.
test::TRecordingShell& Desktop() {
  static test::TRecordingShell shell;
  return shell;
}

UpdateNoticeInfo Info(std::u16string downloadUrl = u"https://brimlow.example/download/ostrel-1.4.exe") {
  return {u"Ostrel", u"1.4", std::move(downloadUrl), u"http://brimlow.example/", &Desktop()};
}

QStringList OpenedAddresses() {
  QStringList opened;
  for (const QUrl& url : Desktop().OpenedUrls) opened << url.toString();
  return opened;
}

// Waits until the notice has run its opening animation.
void WaitUntilShown(UpdateNotice& notice) {
  QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible() && notice.geometry() == notice.ShownGeometry(), 2000);
}

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global) {
  const QPointF local = target->mapFromGlobal(global);
  QMouseEvent event(type, local, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST(UpdateNotice, ShowsItselfTopRightWithItsTexts) {
  UpdateNotice notice(Info());
  EXPECT_FALSE(notice.isVisible()) << "created hidden";
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(notice.findChild<QLabel*>("titleLabel")->text(), "UPDATE AVAILABLE");
  EXPECT_EQ(notice.findChild<QLabel*>("downloadLink")->text(), "Click to download Ostrel 1.4");

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect shown = notice.ShownGeometry();
  EXPECT_EQ(shown.size(), QSize(320, 68));
  EXPECT_EQ(shown.top(), screen.top() + 5);
  EXPECT_EQ(shown.left(), screen.left() + screen.width() - 320 - 5);

  WaitUntilShown(notice);
  ostrel::test::SaveScreenshot(notice, "update_notice.png");
}

TEST(UpdateNotice, TextsInTheActiveLanguage) {
  const test::TActiveTestLanguage german(
      "{UPDATE AVAILABLE}UPDATE VERF\xC3\x9CGBAR\n{Click to download}Zum Herunterladen klicken\n");
  UpdateNotice notice(Info());
  EXPECT_EQ(notice.findChild<QLabel*>("titleLabel")->text(), QString::fromUtf8("UPDATE VERF\xC3\x9CGBAR"));
  EXPECT_EQ(notice.findChild<QLabel*>("downloadLink")->text(), "Zum Herunterladen klicken Ostrel 1.4");
}

TEST(UpdateNotice, OpensFromItsCentre) {
  UpdateNotice notice(Info());
  EXPECT_EQ(notice.findChild<QTimer*>("showTimer")->interval(), 1);
  EXPECT_EQ(notice.findChild<QTimer*>("closeTimer")->interval(), 1000);
  EXPECT_EQ(notice.findChild<QTimer*>("linkHoverTimer")->interval(), 100);
  notice.findChild<QTimer*>("showTimer")->stop();
  notice.ShowTick();
  EXPECT_TRUE(notice.isVisible());
  EXPECT_LT(notice.width(), 40);
  EXPECT_LE((notice.geometry().center() - notice.ShownGeometry().center()).manhattanLength(), 2);
  WaitUntilShown(notice);
}

TEST(UpdateNotice, ClosesOnTheEleventhTick) {
  UpdateNotice notice(Info());
  notice.findChild<QTimer*>("closeTimer")->stop();
  WaitUntilShown(notice);
  for (int tick = 1; tick <= 10; ++tick) notice.CloseTick();
  QTest::qWait(250);
  EXPECT_TRUE(notice.isVisible()) << "still open after ten ticks";
  notice.CloseTick();
  QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 2000);
}

TEST(UpdateNotice, CloseTimerRunsByItself) {
  UpdateNotice notice(Info());
  notice.findChild<QTimer*>("closeTimer")->setInterval(20);
  WaitUntilShown(notice);
  QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 3000);
}

TEST(UpdateNotice, LinkOpensTheCheckedAddress) {
  const struct {
    const char* name;
    std::u16string url;
    const char* opened;
  } cases[] = {
      {"download address", u"https://brimlow.example/download/ostrel-1.4.exe",
       "https://brimlow.example/download/ostrel-1.4.exe"},
      {"empty falls back to the home page", u"", "http://brimlow.example/"},
      {"file address falls back to the home page", u"file:///etc/passwd", "http://brimlow.example/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateNotice notice(Info(c.url));
    Desktop().OpenedUrls.clear();
    WaitUntilShown(notice);
    QLabel* link = notice.findChild<QLabel*>("downloadLink");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(OpenedAddresses(), QStringList{c.opened});
    EXPECT_FALSE(notice.isVisible()) << "closed at once";
  }
}

TEST(UpdateNotice, CloseButton) {
  UpdateNotice notice(Info());
  Desktop().OpenedUrls.clear();
  WaitUntilShown(notice);
  QTest::mouseClick(notice.findChild<QToolButton*>("closeButton"), Qt::LeftButton);
  EXPECT_FALSE(notice.isVisible());
  EXPECT_TRUE(Desktop().OpenedUrls.isEmpty());
}

TEST(UpdateNotice, DragsWithAnyButtonButTheRight) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    const char* source;
    bool moves;
  } cases[] = {
      {"left on the frame", Qt::LeftButton, "noticeFrame", true},
      {"middle on the picture", Qt::MiddleButton, "appIconImage", true},
      {"left on the title", Qt::LeftButton, "titleLabel", true},
      {"left on the close panel", Qt::LeftButton, "closeColumn", true},
      {"right", Qt::RightButton, "noticeFrame", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateNotice notice(Info());
    WaitUntilShown(notice);
    QWidget* source = notice.findChild<QWidget*>(c.source);
    ASSERT_NE(source, nullptr);
    const QPoint start = source->mapToGlobal(QPoint(2, 2));
    const QPoint before = notice.pos();
    SendMouse(source, QEvent::MouseButtonPress, c.button, start);
    SendMouse(source, QEvent::MouseMove, c.button, start + QPoint(-30, 10));
    SendMouse(source, QEvent::MouseMove, c.button, start + QPoint(-50, 40));
    SendMouse(source, QEvent::MouseButtonRelease, c.button, start + QPoint(-50, 40));
    EXPECT_EQ(notice.pos(), c.moves ? before + QPoint(-50, 40) : before);
    EXPECT_EQ(notice.size(), QSize(320, 68));
    // After the release, moving does nothing.
    const QPoint after = notice.pos();
    SendMouse(source, QEvent::MouseMove, Qt::NoButton, start + QPoint(-90, 90));
    EXPECT_EQ(notice.pos(), after);
  }
}

TEST(UpdateNotice, LinkHighlightFollowsTheCursor) {
  UpdateNotice notice(Info());
  notice.findChild<QTimer*>("linkHoverTimer")->stop();
  WaitUntilShown(notice);
  QLabel* link = notice.findChild<QLabel*>("downloadLink");
  const QColor highlight = notice.palette().color(QPalette::Highlight);
  const QColor text = notice.palette().color(QPalette::WindowText);
  ASSERT_NE(highlight, text);

  QCursor::setPos(link->mapToGlobal(link->rect().center()));
  notice.LinkHoverTick();
  EXPECT_EQ(link->palette().color(QPalette::WindowText), highlight);
  QCursor::setPos(link->mapToGlobal(QPoint(-20, -20)));
  notice.LinkHoverTick();
  EXPECT_EQ(link->palette().color(QPalette::WindowText), text);
}

}  // namespace
}  // namespace ostrel::service
