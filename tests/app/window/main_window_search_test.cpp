// The search box: marks, counts, the first hit selected, the report in a box and the status bar.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST_F(WindowTest, SearchMarksCountsAndReports) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml", "two_scans.eml"}) Window->AddPath(WindowData(name));
  auto* box = Window->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->placeholderText(), QStringLiteral("Search"));

  auto* matchCase = Window->findChild<QCheckBox*>(QStringLiteral("matchCase"));
  ASSERT_NE(matchCase, nullptr);
  EXPECT_FALSE(matchCase->isChecked());
  struct Case { const char* name; bool matchCase; const char* text; const char* report; const char* marks; int selected; };
  const Case kCases[] = {
      {"letter case counts with match case", true, "invoice", "Found in 1 file!", "-+-", 1},
      {"capital form elsewhere", true, "Invoice", "Found in 1 file!", "--+", 2},
      {"without match case both forms", false, "INVOICE", "Found in 2 files!", "-++", 1},
      {"blanks around are ignored", true, "  Invoice \t", "Found in 1 file!", "--+", 2},
      {"header lines are searched", true, "Ada Lovelace", "Found in 3 files!", "+++", 0},
      {"decoded part text", true, "Caf\u00e9 costs", "Found in 1 file!", "+--", 0},
      {"decoded part text, any case", false, "CAF\u00c9 COSTS", "Found in 1 file!", "+--", 0},
      {"attachments are not searched", false, "Region,Sales", "Not found!", "---", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    matchCase->setChecked(c.matchCase);
    FileList()->clearSelection();
    Dialogs.Informations.clear();
    box->setText(QString::fromUtf8(c.text));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(Dialogs.Informations.size(), 1);
    EXPECT_EQ(Dialogs.Informations[0].first, QStringLiteral("Search"));
    EXPECT_EQ(Dialogs.Informations[0].second, QString::fromLatin1(c.report));
    EXPECT_EQ(StatusText(), QString::fromLatin1(c.report));
    QString marks;
    for (const QString& mark : RowMarks()) marks += mark == QLatin1String("tick") ? u'+' : u'-';
    EXPECT_EQ(marks, QString::fromLatin1(c.marks));
    EXPECT_EQ(Window->SelectedRow(), c.selected);
    // Matching rows are highlighted, the others not.
    for (int row = 0; row < FileList()->rowCount(); ++row)
      EXPECT_EQ(FileList()->item(row, 1)->background().style() != Qt::NoBrush, marks.at(row) == u'+') << row;
  }

  // F3 and Shift+F3 go round the matching rows.
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  matchCase->setChecked(false);
  box->setText(QStringLiteral("invoice"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(Window->SelectedRow(), 1);
  QTest::keyClick(box, Qt::Key_F3);
  EXPECT_EQ(Window->SelectedRow(), 2);
  QTest::keyClick(box, Qt::Key_F3);
  EXPECT_EQ(Window->SelectedRow(), 1);
  QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Window->SelectedRow(), 2);

  // The search button does the same as Enter.
  box->setText(QStringLiteral("June"));
  Window->findChild<QAction*>(QStringLiteral("searchButton"))->trigger();
  EXPECT_EQ(StatusText(), QStringLiteral("Found in 1 file!"));
  const int selected = Window->SelectedRow();

  // Emptying the box clears marks and status text; selection and views stay.
  box->clear();
  EXPECT_EQ(StatusText(), QString());
  EXPECT_EQ(RowMarks(), QStringList(3, QStringLiteral("mail-open")));
  EXPECT_EQ(Window->SelectedRow(), selected);
  EXPECT_FALSE(Text("originalView").isEmpty());

  // A search with an empty box finds nothing.
  Dialogs.Informations.clear();
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Informations.size(), 1);
  EXPECT_EQ(Dialogs.Informations[0].second, QStringLiteral("Not found!"));
}

TEST_F(WindowTest, SearchStopsAtAnUnreadableFileWithoutAReport) {
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(QStringLiteral("/nonexistent/gone.eml"));
  Window->AddPath(WindowData("invoice.eml"));
  auto* box = Window->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  box->setText(QStringLiteral("invoice"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Informations.isEmpty());
  EXPECT_EQ(RowMarks(), (QStringList{QStringLiteral("tick"), QStringLiteral("mail-open"), QStringLiteral("mail-open")}));
}

TEST_F(WindowTest, SearchingAnEmptyListFindsNothing) {
  auto* box = Window->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  box->setText(QStringLiteral("anything"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Informations.size(), 1);
  EXPECT_EQ(Dialogs.Informations[0].second, QStringLiteral("Not found!"));
}

}  // namespace
}  // namespace ostrel::app::test
