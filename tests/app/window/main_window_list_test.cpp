// The file list as a mail reader's list: subject, sender, date and size columns filled in the
// background, sorting by each column, the message count, and "Add Folder" scanning without holding
// the window up.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/file_list_columns.h"
#include "tests/app/window/stall_probe.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

// Fills the list with written messages or corpus files, waits for the background reading, and
// checks the cell texts, the order of rows, the count and the status. Message builds a file's
// bytes, AddPath or a folder scan adds the rows, and WaitForFields runs the event loop until they
// are filled; sorting and texts may be checked after that. Missing files need their own wait,
// because WaitForFields expects a sender in each row. The last two tests measure how long the
// event loop stalls on a large folder and save a picture of a sorted list.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The lines end in CRLF and an empty line closes the headers, as mail requires. With an empty date
// the Date line is left out altogether. bodySize counts just the x's, so the file is larger by its
// headers and the last line end. The subject goes in as given and may itself hold a folded line or
// an encoded word.
std::string Message(const std::string& from, const std::string& subject, const std::string& date, std::size_t bodySize) {
  std::string text = "From: " + from + "\r\nSubject: " + subject + "\r\n";
  if (!date.empty()) text += "Date: " + date + "\r\n";
  text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
  text += std::string(bodySize, 'x') + "\r\n";
  return text;
}

class ListTest : public WindowTest {
 protected:
  // Waits until every row's fields have come back from the background reading.
  bool WaitForFields() {
    // A row counts as filled when its From text is there, so the messages must have a sender. An
    // empty list without a running scan is complete at once. After 60 seconds the result is false,
    // and callers assert on it.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
      bool all = true;
      for (int row = 0; row < FileList()->rowCount() && all; ++row)
        all = !FileList()->item(row, MainWindow::kFromColumn)->text().isEmpty();
      // The rows alone are not enough: during a scan those present may all be filled while more
      // are still to come.
      if (all && !Window->Scanning()) return true;
      // Waiting runs the event loop, without which the background results could not reach the
      // list.
      QTest::qWait(10);
    }
    return false;
  }
  QStringList Column(int column) const {
    QStringList texts;
    for (int row = 0; row < FileList()->rowCount(); ++row) texts << FileList()->item(row, column)->text();
    return texts;
  }
  // Drops the folders, whose names change with each scratch folder, so that the order can be
  // compared by short names.
  QStringList FileNames() const {
    QStringList names;
    for (const QString& path : RowCaptions()) names << QFileInfo(path).fileName();
    return names;
  }
  // The click goes to the header's viewport, which is the widget that receives its mouse events.
  // The point is five pixels in from the column's left edge and half way down, so the column has
  // to be on screen.
  void ClickHeader(int column) {
    QHeaderView* header = FileList()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  }
  QString MessageCountLabel() const { return Window->findChild<QLabel*>(QStringLiteral("messageCount"))->text(); }
};

// Each column cuts a long text where it loses least: a path on the left (its file name stays), a
// subject or a sender on the right (their beginnings stay); the widest date fits its default column.
TEST_F(ListTest, EachColumnCutsWhereItLosesLeastAndDatesFit) {
  ostrel::test::ScratchFolder folder;
  folder.Write("m.eml", Message("A sender with a very long display name indeed <sender@example.org>",
                                "A subject that goes on far longer than its column is wide, and on",
                                "Mon, 28 Dec 2026 22:58:00 +0000", 10));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->AddPath(Q(folder.Path() / "m.eml"));
  ASSERT_TRUE(WaitForFields());
  // The delegate is asked directly, since the way a text is cut is decided in its style option and
  // is not stored in the table.
  auto* delegate = dynamic_cast<TFileListDelegate*>(FileList()->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  // Builds the option as the view does before painting: the widget's font and state, then the
  // cell's rectangle, then what the delegate adds from the model, such as the text and the elide
  // mode.
  const auto option = [&](int column) {
    QStyleOptionViewItem item;
    item.initFrom(FileList());
    const QModelIndex index = FileList()->model()->index(0, column);
    item.rect = FileList()->visualRect(index);
    delegate->initStyleOption(&item, index);
    return item;
  };
  struct Case { int column; Qt::TextElideMode mode; };
  for (const Case c : {Case{MainWindow::kFileColumn, Qt::ElideLeft}, Case{MainWindow::kSubjectColumn, Qt::ElideRight},
                       Case{MainWindow::kFromColumn, Qt::ElideRight}, Case{MainWindow::kDateColumn, Qt::ElideRight}}) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(option(c.column).textElideMode, c.mode);
  }
  // The date's text fits the room the style gives it, so it is drawn whole.
  const QStyleOptionViewItem date = option(MainWindow::kDateColumn);
  // An empty text would fit in a column of any width and make the next check pass for nothing.
  ASSERT_FALSE(date.text.isEmpty());
  const QRect textRect = FileList()->style()->subElementRect(QStyle::SE_ItemViewItemText, &date, FileList());
  // Qt's common style keeps this margin on both sides of the text. With a metric of 2 the margin
  // is 3, so a rectangle 120 wide leaves 114 for the text.
  const int margin = FileList()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FileList()) + 1;
  // elidedText returns the text unchanged when it fits, so equality means that nothing is cut.
  EXPECT_EQ(QFontMetrics(date.font).elidedText(date.text, Qt::ElideRight, textRect.width() - 2 * margin), date.text)
      << date.text.toStdString() << " in " << textRect.width();
}

TEST_F(ListTest, ColumnsShowDecodedHeadersAndSortByEachColumn) {
  ostrel::test::ScratchFolder folder;
  // Dates whose text order, local order and UTC order differ; sizes whose text order differs from
  // their numeric order.
  folder.Write("a.eml", Message("Carol <carol@example.org>", "banana", "Mon, 1 Jan 2024 10:00:00 +0000", 200));
  // In UTC a.eml is from 10:00 on 1 January, this one from 16:00 the same day (01:00 less nine
  // hours) and c.eml from 01:00 (23:00 plus two hours). Its encoded subject has to be decoded
  // before it is shown or sorted.
  folder.Write("b.eml", Message("alice@example.org", "=?UTF-8?Q?Apple_=C3=A9t=C3=A9?=",
                                "Tue, 2 Jan 2024 01:00:00 +0900", 15000));
  folder.Write("c.eml", Message("\"Bob\" <bob@example.org>", "cherry\r\n pie", "Sun, 31 Dec 2023 23:00:00 -0200", 2000));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  for (const char* name : {"a.eml", "b.eml", "c.eml"}) Window->AddPath(Q(folder.Path() / name));
  ASSERT_TRUE(WaitForFields());

  const QStringList headers = {FileList()->horizontalHeaderItem(0)->text(), FileList()->horizontalHeaderItem(1)->text(),
                               FileList()->horizontalHeaderItem(2)->text(), FileList()->horizontalHeaderItem(3)->text(),
                               FileList()->horizontalHeaderItem(4)->text()};
  EXPECT_EQ(headers, (QStringList{"File", "Subject", "From", "Date", "Size"}));
  // The encoded word is decoded, and the subject folded over two lines in c.eml is joined with a
  // single space.
  EXPECT_EQ(Column(MainWindow::kSubjectColumn), (QStringList{"banana", QString::fromUtf8("Apple \u00e9t\u00e9"), "cherry pie"}));
  // The display name is shown without its quotes, and the address stands in where there is no
  // name.
  EXPECT_EQ(Column(MainWindow::kFromColumn), (QStringList{"Carol", "alice@example.org", "Bob"}));
  EXPECT_EQ(Column(MainWindow::kSizeColumn).at(0).right(5), QStringLiteral("bytes"));
  // The file has 15000 x's and 172 other bytes. 15172 / 1024 is 14.8, so a KB is 1024 bytes here;
  // dividing by 1000 would give 15.2.
  EXPECT_EQ(Column(MainWindow::kSizeColumn).at(1), QStringLiteral("14.8 KB"));
  EXPECT_EQ(FileList()->item(1, MainWindow::kSizeColumn)->toolTip(),
            QString::number(QFileInfo(Q(folder.Path() / "b.eml")).size()) + QStringLiteral(" bytes"));
  // The text of a date depends on the locale and time zone, so its presence is checked here and
  // its value through the sorting below.
  EXPECT_FALSE(Column(MainWindow::kDateColumn).at(0).isEmpty());
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("3 messages"));

  // The orders separate real sorting from plain text order. By sender, alice comes before Bob and
  // Carol, where upper case first would put her last. By size it is 355, 2160 and 15172 bytes,
  // where as text "14.8 KB" would precede "355 bytes".
  struct Case { const char* name; int column; QStringList ascending; };
  const Case kCases[] = {
      {"file name", MainWindow::kFileColumn, {"a.eml", "b.eml", "c.eml"}},
      {"subject without regard to case", MainWindow::kSubjectColumn, {"b.eml", "a.eml", "c.eml"}},
      {"sender", MainWindow::kFromColumn, {"b.eml", "c.eml", "a.eml"}},
      {"date as a date, zones applied", MainWindow::kDateColumn, {"c.eml", "a.eml", "b.eml"}},
      {"size as a number", MainWindow::kSizeColumn, {"a.eml", "c.eml", "b.eml"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A first click on a column that is not the sort column yet sorts it upwards.
    ClickHeader(c.column);
    EXPECT_EQ(FileNames(), c.ascending);
    ClickHeader(c.column);  // a second click reverses
    QStringList descending = c.ascending;
    // No two files are equal in a tested column, so the descending order is the exact reverse.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(FileNames(), descending);
    // After the second click the order is descending; one more click restores ascending before the
    // next column is tried.
    if (FileList()->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder) ClickHeader(c.column);
  }

  // A row added to a sorted list takes its place once its fields are in.
  folder.Write("d.eml", Message("Dave <d@example.org>", "date", "Sat, 30 Dec 2023 12:00:00 +0000", 10));
  ClickHeader(MainWindow::kDateColumn);
  ASSERT_EQ(FileList()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  Window->AddPath(Q(folder.Path() / "d.eml"));
  ASSERT_TRUE(WaitForFields());
  // WaitForFields can return before the sort that follows the new fields has run, so the order is
  // polled. Dave's message is from 30 December and has to move from the end to the front.
  QTRY_COMPARE_WITH_TIMEOUT(FileNames(), (QStringList{"d.eml", "c.eml", "a.eml", "b.eml"}), 5000);
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("4 messages"));
}

TEST_F(ListTest, UnreadableAndMissingFilesKeepTheirRow) {
  Dialogs.FileAnswers.push_back({QStringLiteral("/nonexistent/m0015"), WindowData("invoice.eml")});
  Trigger("addFiles");
  ASSERT_EQ(FileList()->rowCount(), 2);
  EXPECT_EQ(RowSizes().at(0), QStringLiteral("-1"));
  EXPECT_EQ(FileList()->item(0, MainWindow::kSizeColumn)->toolTip(), QStringLiteral("File not found"));
  // Just the row of the readable file is waited for. By then the missing one would have had time
  // to get fields too, and its subject must still be empty.
  QTRY_VERIFY_WITH_TIMEOUT(!FileList()->item(1, MainWindow::kFromColumn)->text().isEmpty(), 10000);
  EXPECT_TRUE(FileList()->item(0, MainWindow::kSubjectColumn)->text().isEmpty());
  // The missing file counts as a message as well, since the label goes by rows.
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("2 messages"));
  SelectRows({0});
  Trigger("removeSelectedRows");
  // With one row left the label changes to the singular.
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("1 message"));
}

TEST_F(ListTest, FolderFilesComeInNameOrderAndTheFirstCommandLineFileIsShown) {
  ostrel::test::ScratchFolder folder;
  fs::create_directories(folder.Path() / "m2");
  // The files are written in an order other than the expected one, so the order has to come from
  // the scan. The empty date also makes messages without a Date line.
  for (const char* name : {"m3.eml", "m1.eml", "m2/inner.eml", "m10.eml"}) folder.Write(name, Message("a@b", name, "", 5));
  const QString single = WindowData("invoice.eml");
  StartWindow({single, Q(folder.Path())});
  QTRY_COMPARE_WITH_TIMEOUT(FileList()->rowCount(), 5, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!Window->Scanning(), 10000);
  // Names are compared as text: m1.eml comes before m10.eml because '.' sorts before '0', and
  // m10.eml before m2 because '1' sorts before '2'. inner.eml takes the place of its folder m2,
  // between m10.eml and m3.eml.
  EXPECT_EQ(FileNames(), (QStringList{"invoice.eml", "m1.eml", "m10.eml", "inner.eml", "m3.eml"}));
  // The file named first is selected and shown, and the rows added later by the folder scan must
  // not change that.
  EXPECT_EQ(Window->SelectedRow(), 0);
  EXPECT_FALSE(Text("originalView").isEmpty());
}

// Generates `count` small messages in `folder`.
void GenerateMessages(const fs::path& folder, int count) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    // The zeros in front make the order by name the order by number for up to 100000 files.
    std::snprintf(name, sizeof name, "m%05d.eml", i);
    // The day runs from 1 to 28 and the minute from 10 to 59, so the minute has two digits without
    // padding. Message 30 gets day 3 and minute 40. The dates repeat after 700 messages, so a
    // larger folder also sorts equal dates.
    const std::string date = "Mon, " + std::to_string(1 + i % 28) + " Jan 2024 10:" + std::to_string(10 + i % 50) +
                             ":00 +0000";
    // The bodies have from 400 to 3399 characters, which gives the size column different values.
    ostrel::test::WriteFileBytes(folder / name,
                                 Message("Sender " + std::to_string(i) + " <s@example.org>",
                                         "Message number " + std::to_string(i), date, 400 + i % 3000));
  }
}

// The longest time the event loop went without running a 5 ms timer while a folder was added and
// every row's fields came in. The figure is reported, not checked: timings belong to benchmarks.
TEST_F(ListTest, AddFolderKeepsTheWindowResponsiveAndCancelStopsIt) {
  // The variable sets the number of messages for a larger or smaller run; without it there are
  // 5000.
  const char* wanted = std::getenv("OSTREL_STALL_MESSAGES");
  const int count = wanted != nullptr ? std::atoi(wanted) : 5000;
  ostrel::test::ScratchFolder folder;
  GenerateMessages(folder.Path(), count);
  Window->resize(1366, 850);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));

  // Cancel at once: nothing of the scan reaches the list, and nothing arrives later.
  Dialogs.FolderAnswers.push_back({Q(folder.Path())});
  Trigger("addFolder");
  // The action has returned with the scan still under way, which is what lets the button stop it.
  EXPECT_TRUE(Window->Scanning());
  auto* cancel = Window->findChild<QPushButton*>(QStringLiteral("cancelScan"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->isVisible());
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The scan has to count as ended as soon as the click is handled, without a wait.
  EXPECT_FALSE(Window->Scanning());
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_EQ(StatusText(), QStringLiteral("Adding files cancelled."));
  // Results already on their way from the background are delivered during this wait, so one that
  // was not thrown away would show up as a row.
  QTest::qWait(300);
  EXPECT_EQ(FileList()->rowCount(), 0);

  // The whole folder, with the list sorted by date so rows also move as their fields come in.
  FileList()->horizontalHeader()->setSortIndicator(MainWindow::kDateColumn, Qt::AscendingOrder);
  TStallProbe probe(5);
  probe.Start();
  // The cancelled call used up the first answer, so the same folder is queued again.
  Dialogs.FolderAnswers.push_back({Q(folder.Path())});
  Trigger("addFolder");
  // Taken straight after the action returns, this is the time spent in its handler alone, which
  // blocks the window for as long as it runs.
  const qint64 triggerTime = probe.Elapsed();
  ASSERT_TRUE(WaitForFields());
  const qint64 total = probe.Elapsed();
  probe.Stop();
  const qint64 longest = probe.Longest();
  // An exact count also shows that the cancelled scan left no rows behind to be added twice.
  EXPECT_EQ(FileList()->rowCount(), count);
  EXPECT_EQ(StatusText(), QString());
  std::printf("[ stall    ] %d messages: longest event-loop stall %lld ms (Add Folder handler %lld ms), all rows "
              "filled after %lld ms\n",
              count, static_cast<long long>(longest), static_cast<long long>(triggerTime),
              static_cast<long long>(total));
  RecordProperty("messages", count);
  // RecordProperty puts the figure in the test report and takes an int, so the 64-bit time is
  // narrowed.
  RecordProperty("longest_stall_ms", static_cast<int>(longest));
}

}  // namespace
}  // namespace ostrel::app::test

namespace ostrel::app::test {
namespace {

// The list of 500 corpus messages sorted by date, newest first, at 1366 x 850, saved as
// ostrel_list_by_date.png in OSTREL_SCREENSHOT_DIR.
TEST_F(ListTest, ScreenshotOfTheListSortedByDate) {
  std::vector<fs::path> files;
  // The iterator throws when the folder does not exist, so that is checked first and leaves the
  // list empty, which leads to the skip below.
  if (fs::is_directory(ostrel::test::CorpusPath()))
    for (const auto& entry : fs::recursive_directory_iterator(ostrel::test::CorpusPath()))
      // The Internet messages (the corpus also holds Outlook files, mailboxes and expected outputs).
      if (entry.is_regular_file() && entry.path().string().find("/_expected/") == std::string::npos &&
          entry.path().extension() != ".md" && entry.path().extension() != ".msg" &&
          entry.path().filename().string().find(".mbox") == std::string::npos)
        files.push_back(entry.path());
  if (files.size() < 100) GTEST_SKIP() << "the corpus is not there";
  // A directory is read in no fixed order, so sorting comes before the cut to 500; otherwise the
  // picture could show other messages on another machine.
  std::sort(files.begin(), files.end());
  // The minimum keeps resize from growing the vector with empty paths when there are fewer than
  // 500.
  files.resize(std::min<std::size_t>(files.size(), 500));
  // On a smaller screen the window is cut to the area that is free, so the picture may be smaller
  // too.
  Window->setGeometry(QRect(QPoint(0, 0), QSize(1366, 850)).intersected(Window->screen()->availableGeometry()));
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  QStringList paths;
  for (const auto& file : files) paths << Q(file);
  for (const QString& path : paths) Window->AddPath(path);
  FileList()->horizontalHeader()->setSortIndicator(MainWindow::kDateColumn, Qt::DescendingOrder);
  QElapsedTimer timer;
  timer.start();
  // WaitForFields does not fit here, because a corpus message may have no sender and its row would
  // never count as filled. The size text and its tooltip are watched instead. After 60 seconds the
  // test goes on with what is there.
  while (timer.elapsed() < 60000) {
    bool all = true;
    for (int row = 0; row < FileList()->rowCount() && all; ++row)
      all = !FileList()->item(row, MainWindow::kSizeColumn)->text().isEmpty() &&
            FileList()->item(row, MainWindow::kSizeColumn)->toolTip().endsWith(QStringLiteral("bytes"));
    if (all) break;
    QTest::qWait(50);
  }
  QTest::qWait(1000);  // the last fields and the sort that follows them
  // Selected after the sort has settled, so row 0 is the newest message and the picture shows its
  // preview.
  Window->SelectOnlyRow(0);
  WaitForPreview();
  QTest::qWait(1500);
  EXPECT_EQ(MessageCountLabel(), QStringLiteral("%1 messages").arg(files.size()));
  // Without the variable the picture goes to the current folder. A failed save makes the test
  // fail.
  const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
  EXPECT_TRUE(Window->grab().save(QString::fromLocal8Bit(folder != nullptr ? folder : ".") +
                                QStringLiteral("/ostrel_list_by_date.png")));
}

}  // namespace
}  // namespace ostrel::app::test
