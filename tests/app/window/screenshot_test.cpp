// Screenshots of the window with a multipart HTML message, at its start size and maximised, saved
// as PNG files in the build folder (OSTREL_SCREENSHOT_DIR). app/window/screenshot.sh runs this under
// Xvfb for pictures as a desktop shows them.

#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST_F(WindowTest, ScreenshotOfAMultipartHtmlMessage) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml", "two_scans.eml"}) Form->Ekle(WindowData(name));
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  SelectRows({0});
  ASSERT_TRUE(WaitForPreview());
  QTest::qWait(1500);  // the engine paints after it reports the load

  const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
  const QString prefix = QString::fromLocal8Bit(folder != nullptr ? folder : ".") + QStringLiteral("/ostrel_window");
  EXPECT_TRUE(Form->grab().save(prefix + QStringLiteral(".png")));

  Form->showMaximized();
  QTest::qWait(500);
  // Without a window manager (a bare Xvfb or the offscreen platform) nothing maximises: take the
  // screen's whole work area instead.
  if (Form->size() == QSize(724, 470)) Form->setGeometry(Form->screen()->availableGeometry());
  QTest::qWait(1500);
  EXPECT_TRUE(Form->grab().save(prefix + QStringLiteral("_maximised.png")));
}

}  // namespace
}  // namespace ostrel::app::test
