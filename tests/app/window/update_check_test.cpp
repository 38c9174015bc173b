// The main window's side of the update check: UpdateCheckTimer starts the check on its first tick and,
// once the check has finished, stops, enables "Update Notifications" and opens the update notice.

#include <gtest/gtest.h>

#include <QAction>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "app/window/main_window.h"
#include "service/checker.h"
#include "service/widgets/update_notice.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST(UpdateCheckInTheWindow, TimerStartsTheCheckThenShowsItsOutcome) {
  QStandardPaths::setTestModeEnabled(true);  // the "ShowUpdate" setting goes to a test location
  service::TCheckResults& results = service::CheckResults();
  results.CheckStarted = false;
  results.CheckFinished.store(false, std::memory_order_release);

  TScriptedDialogs dialogs;
  TRecordingShell shell;
  ostrel::test::ScratchFolder data;
  int checksStarted = 0;
  MainWindowOptions options;
  options.Dialogs = &dialogs;
  options.Shell = &shell;
  options.DataFolder = QString::fromStdString(data.Path().string());
  options.StartUpdateCheck = [&checksStarted](MainWindow&) {
    ++checksStarted;
    return std::unique_ptr<service::TChecker>();  // the test plays the check thread itself
  };
  MainWindow form(options);
  auto* timer = form.findChild<QTimer*>(QStringLiteral("updateCheckTimer"));
  auto* entry = form.findChild<QAction*>(QStringLiteral("updateNotifications"));
  ASSERT_NE(timer, nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_FALSE(entry->isEnabled());
  EXPECT_TRUE(entry->isChecked());

  QTest::qWait(1200);
  EXPECT_EQ(checksStarted, 1);
  EXPECT_TRUE(timer->isActive());
  EXPECT_FALSE(entry->isEnabled());

  results.ShowUpdateSetting = 0;
  results.ServerVersion = u"9.9";
  results.DownloadUrl = u"https://brimlow.example/download/";
  results.NewVersionAvailable = true;
  results.CheckFinished.store(true, std::memory_order_release);
  QTest::qWait(1200);

  EXPECT_EQ(checksStarted, 1);
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_FALSE(entry->isChecked());
  auto* notice = form.findChild<service::UpdateNotice*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->LinkAddress(), QStringLiteral("https://brimlow.example/download/"));

  entry->trigger();
  EXPECT_TRUE(entry->isChecked());
  EXPECT_EQ(QSettings(QStringLiteral("Brimlow"), QStringLiteral("Ostrel")).value(QStringLiteral("Settings/ShowUpdate")).toInt(), 1);
  entry->trigger();
  EXPECT_EQ(QSettings(QStringLiteral("Brimlow"), QStringLiteral("Ostrel")).value(QStringLiteral("Settings/ShowUpdate")).toInt(), 0);

  results.CheckStarted = false;
  results.CheckFinished.store(false, std::memory_order_release);
  results.NewVersionAvailable = false;
}

}  // namespace
}  // namespace ostrel::app::test
