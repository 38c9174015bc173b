// Archives in the file list: an mbox or PST file is one row per message, and the views, exports,
// search and row commands work on that message.

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/app/window/stall_probe.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

QString Pst(const char* name) { return Q(ostrel::test::TestDataPath("archives") / "pst" / name); }

class ArchiveRowsTest : public WindowTest {
 protected:
  // Waits until nothing is being added and every row has its size (an archive message's size comes
  // with its other fields).
  bool WaitForRows() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
      bool all = !Window->Scanning();
      for (int row = 0; row < FileList()->rowCount() && all; ++row)
        all = !FileList()->item(row, MainWindow::kSizeColumn)->text().isEmpty();
      if (all) return true;
      QTest::qWait(10);
    }
    return false;
  }
  QString Cell(int row, int column) const { return FileList()->item(row, column)->text(); }
  QString MessageCountLabel() const { return Window->findChild<QLabel*>(QStringLiteral("messageCount"))->text(); }
};

TEST_F(ArchiveRowsTest, MboxIsOneRowPerMessageAndTheViewsShowTheSelectedOne) {
  const QString archive = WindowData("archive.mbox");
  Window->AddPath(archive);
  ASSERT_TRUE(WaitForRows());
  ASSERT_EQ(FileList()->rowCount(), 45);
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("45 messages"));
  EXPECT_EQ(Cell(0, MainWindow::kFileColumn), archive + QStringLiteral(" \u203A 1"));
  EXPECT_EQ(Cell(44, MainWindow::kFileColumn), archive + QStringLiteral(" \u203A 45"));
  EXPECT_EQ(Cell(0, MainWindow::kSubjectColumn), QStringLiteral("Budget review #1"));
  EXPECT_EQ(Cell(11, MainWindow::kSubjectColumn), QStringLiteral("Gr\u00FC\u00DFe aus M\u00FCnchen #12"));
  EXPECT_EQ(Cell(11, MainWindow::kFromColumn), QStringLiteral("Bruno Keller"));
  for (int row = 0; row < 45; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(Cell(row, MainWindow::kSubjectColumn).endsWith(QStringLiteral("#%1").arg(row + 1)));
    // A message's own size, far below the archive's.
    EXPECT_LT(FileList()->item(row, MainWindow::kSizeColumn)->data(MainWindow::SortKeyRole).toLongLong(),
              QFileInfo(archive).size() / 10);
  }
  // The row commands that open the file open the archive.
  EXPECT_EQ(Window->RowPath(11), archive);

  Window->SelectOnlyRow(11);
  EXPECT_TRUE(Text("textView").startsWith(QStringLiteral("Message 12 of the archive.")));
  EXPECT_TRUE(Text("originalView").contains(QStringLiteral("<m12@example.org>")));
  EXPECT_FALSE(Text("originalView").contains(QStringLiteral("<m13@example.org>")));

  // Search marks the message, not the archive.
  Window->findChild<QLineEdit*>(QStringLiteral("searchBox"))->setText(QStringLiteral("message 12 of"));
  QTest::keyClick(Window->findChild<QLineEdit*>(QStringLiteral("searchBox")), Qt::Key_Return);
  ASSERT_FALSE(Dialogs.Informations.isEmpty());
  EXPECT_EQ(Dialogs.Informations.constLast().second, QStringLiteral("Found in 1 file!"));
  EXPECT_EQ(RowMarks().indexOf(QStringLiteral("tick")), 11);
  EXPECT_EQ(RowMarks().lastIndexOf(QStringLiteral("tick")), 11);

  // Delete Selected removes that message's row only.
  SelectRows({11, 12});
  Trigger("removeSelectedRows");
  EXPECT_EQ(FileList()->rowCount(), 43);
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("43 messages"));
  EXPECT_EQ(Cell(11, MainWindow::kFileColumn), archive + QStringLiteral(" \u203A 14"));
}

TEST_F(ArchiveRowsTest, ExportsNameTheirFilesFromTheArchiveAndTheMessageNumber) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("archive.mbox"));
  Window->AddPath(WindowData("invoice.eml"));
  ASSERT_TRUE(WaitForRows());
  ASSERT_EQ(FileList()->rowCount(), 46);

  Window->SelectOnlyRow(11);
  Dialogs.SaveAnswers = {Q(out.Path() / "twelve.txt"), Q(out.Path() / "twelve.eml")};
  Trigger("exportSelectedText");
  Trigger("exportSelectedEml");
  EXPECT_EQ(Dialogs.ProposedSaveNames, (QStringList{QStringLiteral("archive 12.txt"), QStringLiteral("archive 12.eml")}));
  EXPECT_EQ(ostrel::test::ReadFileBytes(out.Path() / "twelve.txt").substr(0, 26), "Message 12 of the archive.");
  const std::string eml = ostrel::test::ReadFileBytes(out.Path() / "twelve.eml");
  EXPECT_NE(eml.find("Message-ID: <m12@example.org>"), std::string::npos);
  EXPECT_EQ(eml.find("<m13@example.org>"), std::string::npos);

  // Export All: one file per message, the archive's named by its number, then the message file.
  const fs::path all = out.Path() / "all";
  fs::create_directories(all);
  Dialogs.FolderAnswers.push_back({Q(all)});
  Trigger("exportAllText");
  EXPECT_EQ(StatusText(), QStringLiteral("Exported 46 files to %1").arg(Q(all)));
  EXPECT_TRUE(fs::exists(all / "archive 1.txt"));
  EXPECT_TRUE(fs::exists(all / "archive 45.txt"));
  EXPECT_TRUE(fs::exists(all / "invoice.txt"));
  EXPECT_EQ(ostrel::test::ReadFileBytes(all / "archive 12.txt").substr(0, 26), "Message 12 of the archive.");
}

TEST_F(ArchiveRowsTest, PstMessagesAreRowsAndAnUnreadablePstIsReportedOnce) {
  const QString pst = Pst("apache-tika/testPST_variousBodyTypes.pst");
  if (!QFileInfo::exists(pst)) GTEST_SKIP() << "the shared PST files are not there";
  ostrel::test::ScratchFolder scratch;
  const QString locked = Q(scratch.Write("broken.pst", "!BDN and nothing a PST holds"));
  // The command line's entries in order: the broken PST fails, the files after it still come in.
  StartWindow({locked, pst, WindowData("archive.mbox"), WindowData("invoice.eml")});
  QTest::qWait(200);  // the first tick of the start-up timer adds them
  ASSERT_TRUE(WaitForRows());
  ASSERT_EQ(FileList()->rowCount(), 4 + 45 + 1);
  EXPECT_EQ(Cell(0, MainWindow::kFileColumn), pst + QStringLiteral(" \u203A Inbox/tmp \u203A 1"));
  QStringList subjects;
  for (int row = 0; row < 4; ++row) subjects << Cell(row, MainWindow::kSubjectColumn);
  EXPECT_EQ(subjects.count(QStringLiteral("original email")), 1) << subjects.join(u'|').toStdString();
  EXPECT_EQ(subjects.count(QStringLiteral("FW: original email")), 3) << subjects.join(u'|').toStdString();
  EXPECT_EQ(Cell(49, MainWindow::kFileColumn), WindowData("invoice.eml"));

  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(locked)) << Dialogs.Errors[0].second.toStdString();
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(QStringLiteral("not a PST or OST file")))
      << Dialogs.Errors[0].second.toStdString();

  // The first message of the PST is on screen (the command line's first file is shown) and reads.
  Window->SelectOnlyRow(0);
  EXPECT_FALSE(Text("originalView").isEmpty());
  EXPECT_EQ(Dialogs.Errors.size(), 1);
}

// The list with the 45-message mbox and a PST at 1366 x 850, saved as ostrel_archive_rows.png in
// OSTREL_SCREENSHOT_DIR.
TEST_F(ArchiveRowsTest, ScreenshotOfAnMboxAndAPst) {
  const QString pst = Pst("apache-tika/testPST.pst");
  if (!QFileInfo::exists(pst)) GTEST_SKIP() << "the shared PST files are not there";
  Window->setGeometry(QRect(QPoint(0, 0), QSize(1366, 850)).intersected(Window->screen()->availableGeometry()));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->AddPath(WindowData("archive.mbox"));
  Window->AddPath(pst);
  ASSERT_TRUE(WaitForRows());
  // The first PST message, shown below the mbox's last ones.
  Window->SelectOnlyRow(45);
  FileList()->scrollToBottom();
  WaitForPreview();
  QTest::qWait(1500);
  const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
  EXPECT_TRUE(Window->grab().save(QString::fromLocal8Bit(folder != nullptr ? folder : ".") +
                                QStringLiteral("/ostrel_archive_rows.png")));
}

// The longest time the event loop went without running a 2 ms timer while the archive named by
// OSTREL_STALL_MBOX (bench_mbox_index --write makes one of any size) was indexed, its rows went in
// and every row's fields came in. The figure is reported, not checked: timings belong to benchmarks.
TEST_F(ArchiveRowsTest, LongestStallWhileALargeMboxIsAdded) {
  const char* archive = std::getenv("OSTREL_STALL_MBOX");
  if (archive == nullptr) GTEST_SKIP() << "OSTREL_STALL_MBOX names no archive";
  Window->resize(1366, 850);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  qint64 rowsIn = -1;
  TStallProbe probe(2);
  probe.Start();
  Window->AddPath(QString::fromLocal8Bit(archive));
  const qint64 handler = probe.Elapsed();
  qint64 longestWhileIndexing = 0;
  while (probe.Elapsed() < 600000) {
    QTest::qWait(20);
    if (rowsIn < 0 && !Window->Scanning()) {
      rowsIn = probe.Elapsed();
      longestWhileIndexing = probe.Longest();
    }
    if (rowsIn >= 0 && FileList()->item(FileList()->rowCount() - 1, MainWindow::kSizeColumn) != nullptr &&
        !FileList()->item(FileList()->rowCount() - 1, MainWindow::kSizeColumn)->text().isEmpty())
      break;
  }
  const qint64 total = probe.Elapsed();
  probe.Stop();
  const qint64 longest = probe.Longest();
  EXPECT_GT(FileList()->rowCount(), 1);
  std::printf("[ stall    ] %d messages of %s: longest event-loop stall %lld ms while indexing and adding rows "
              "(AddPath %lld ms, rows in after %lld ms), %lld ms until every row's fields were in (after %lld ms)\n",
              FileList()->rowCount(), archive, static_cast<long long>(longestWhileIndexing),
              static_cast<long long>(handler), static_cast<long long>(rowsIn), static_cast<long long>(longest),
              static_cast<long long>(total));
  RecordProperty("messages", FileList()->rowCount());
  RecordProperty("longest_stall_ms", static_cast<int>(longest));
}

}  // namespace
}  // namespace ostrel::app::test
