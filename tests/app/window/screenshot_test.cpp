// Screenshots of the window with a multipart HTML message, at its start size and maximised, saved
// as PNG files in the build folder (OSTREL_SCREENSHOT_DIR). app/window/screenshot.sh runs this under
// Xvfb for pictures as a desktop shows them.

#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST_F(WindowTest, ScreenshotOfAMultipartHtmlMessage) {
  // The bundled samples, as "make run" lists them, and a search that finds the HTML one.
  std::vector<std::filesystem::path> samples;
  for (const auto& entry : std::filesystem::directory_iterator(ostrel::test::SamplesPath("")))
    if (entry.path().extension() == ".eml") samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  for (const auto& sample : samples) Window->AddPath(QString::fromStdString(sample.string()));
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  auto* box = Window->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  box->setText(QStringLiteral("Quarterly report"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_GE(Window->SelectedRow(), 0);
  ASSERT_TRUE(WaitForPreview());
  QTest::qWait(1500);  // the engine paints after it reports the load

  const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
  const QString prefix = QString::fromLocal8Bit(folder != nullptr ? folder : ".") + QStringLiteral("/ostrel_window");
  EXPECT_TRUE(Window->grab().save(prefix + QStringLiteral(".png")));

  Window->showMaximized();
  QTest::qWait(500);
  // Without a window manager (a bare Xvfb or the offscreen platform) nothing maximises: take the
  // screen's whole work area instead.
  if (Window->size() == QSize(724, 470)) Window->setGeometry(Window->screen()->availableGeometry());
  QTest::qWait(1500);
  EXPECT_TRUE(Window->grab().save(prefix + QStringLiteral("_maximised.png")));
}

}  // namespace
}  // namespace ostrel::app::test
