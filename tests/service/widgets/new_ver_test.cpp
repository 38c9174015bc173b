#include "service/widgets/new_ver.h"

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
#include "tests/support/screenshot.h"

namespace ostrel::service {
namespace {

TNewVerInfo Info(std::u16string downloadUrl = u"https://brimlow.example/download/ostrel-1.4.exe") {
  return {u"Ostrel", u"1.4", std::move(downloadUrl), u"http://brimlow.example/"};
}

// Waits until the notice has run its opening animation.
void WaitUntilShown(TNewVer& notice) {
  QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible() && notice.geometry() == notice.ShownGeometry(), 2000);
}

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint global) {
  const QPointF local = target->mapFromGlobal(global);
  QMouseEvent event(type, local, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST(TNewVer, ShowsItselfTopRightWithItsTexts) {
  TNewVer notice(Info());
  EXPECT_FALSE(notice.isVisible()) << "created hidden";
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(notice.findChild<QLabel*>("Label1")->text(), "UPDATE AVAILABLE");
  EXPECT_EQ(notice.findChild<QLabel*>("Label2")->text(), "Click to download Ostrel 1.4");

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect shown = notice.ShownGeometry();
  EXPECT_EQ(shown.size(), QSize(320, 68));
  EXPECT_EQ(shown.top(), screen.top() + 5);
  EXPECT_EQ(shown.left(), screen.left() + screen.width() - 320 - 5);

  WaitUntilShown(notice);
  ostrel::test::SaveScreenshot(notice, "update_notice.png");
}

TEST(TNewVer, TextsInTheActiveLanguage) {
  const test::TActiveTestLanguage german(
      "{UPDATE AVAILABLE}UPDATE VERF\xC3\x9CGBAR\n{Click to download}Zum Herunterladen klicken\n");
  TNewVer notice(Info());
  EXPECT_EQ(notice.findChild<QLabel*>("Label1")->text(), QString::fromUtf8("UPDATE VERF\xC3\x9CGBAR"));
  EXPECT_EQ(notice.findChild<QLabel*>("Label2")->text(), "Zum Herunterladen klicken Ostrel 1.4");
}

TEST(TNewVer, OpensFromItsCentre) {
  TNewVer notice(Info());
  EXPECT_EQ(notice.findChild<QTimer*>("TimerStart")->interval(), 1);
  EXPECT_EQ(notice.findChild<QTimer*>("TimerClose")->interval(), 1000);
  EXPECT_EQ(notice.findChild<QTimer*>("TimerLink")->interval(), 100);
  notice.findChild<QTimer*>("TimerStart")->stop();
  notice.TimerStartTimer();
  EXPECT_TRUE(notice.isVisible());
  EXPECT_LT(notice.width(), 40);
  EXPECT_LE((notice.geometry().center() - notice.ShownGeometry().center()).manhattanLength(), 2);
  WaitUntilShown(notice);
}

TEST(TNewVer, ClosesOnTheEleventhTick) {
  TNewVer notice(Info());
  notice.findChild<QTimer*>("TimerClose")->stop();
  WaitUntilShown(notice);
  for (int tick = 1; tick <= 10; ++tick) notice.TimerCloseTimer();
  QTest::qWait(250);
  EXPECT_TRUE(notice.isVisible()) << "still open after ten ticks";
  notice.TimerCloseTimer();
  QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 2000);
}

TEST(TNewVer, CloseTimerRunsByItself) {
  TNewVer notice(Info());
  notice.findChild<QTimer*>("TimerClose")->setInterval(20);
  WaitUntilShown(notice);
  QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), 3000);
}

TEST(TNewVer, LinkOpensTheCheckedAddress) {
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
    TNewVer notice(Info(c.url));
    QStringList opened;
    notice.SetAddressOpener([&opened](const QString& address) { opened << address; });
    WaitUntilShown(notice);
    QLabel* link = notice.findChild<QLabel*>("Label2");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{c.opened});
    EXPECT_FALSE(notice.isVisible()) << "closed at once";
  }
}

TEST(TNewVer, CloseButton) {
  TNewVer notice(Info());
  QStringList opened;
  notice.SetAddressOpener([&opened](const QString& address) { opened << address; });
  WaitUntilShown(notice);
  QTest::mouseClick(notice.findChild<QToolButton*>("Button1"), Qt::LeftButton);
  EXPECT_FALSE(notice.isVisible());
  EXPECT_TRUE(opened.isEmpty());
}

TEST(TNewVer, DragsWithAnyButtonButTheRight) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    const char* source;
    bool moves;
  } cases[] = {
      {"left on the frame", Qt::LeftButton, "Panel1", true},
      {"middle on the picture", Qt::MiddleButton, "Image1", true},
      {"left on the title", Qt::LeftButton, "Label1", true},
      {"left on the close panel", Qt::LeftButton, "Panel3", true},
      {"right", Qt::RightButton, "Panel1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNewVer notice(Info());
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

TEST(TNewVer, LinkHighlightFollowsTheCursor) {
  TNewVer notice(Info());
  notice.findChild<QTimer*>("TimerLink")->stop();
  WaitUntilShown(notice);
  QLabel* link = notice.findChild<QLabel*>("Label2");
  const QColor highlight = notice.palette().color(QPalette::Highlight);
  const QColor text = notice.palette().color(QPalette::WindowText);
  ASSERT_NE(highlight, text);

  QCursor::setPos(link->mapToGlobal(link->rect().center()));
  notice.TimerLinkTimer();
  EXPECT_EQ(link->palette().color(QPalette::WindowText), highlight);
  QCursor::setPos(link->mapToGlobal(QPoint(-20, -20)));
  notice.TimerLinkTimer();
  EXPECT_EQ(link->palette().color(QPalette::WindowText), text);
}

}  // namespace
}  // namespace ostrel::service
