// The search box: marks, counts, the first hit selected, the report in a box and the status bar.

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST_F(WindowTest, SearchMarksCountsAndReports) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml", "two_scans.eml"}) Form->Ekle(WindowData(name));
  auto* box = Form->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->placeholderText(), QStringLiteral("Search"));

  struct Case { const char* name; const char* text; const char* report; const char* marks; int selected; };
  const Case kCases[] = {
      {"letter case counts", "invoice", "Found in 1 file!", "-+-", 1},
      {"capital form elsewhere", "Invoice", "Found in 1 file!", "--+", 2},
      {"blanks around are ignored", "  Invoice \t", "Found in 1 file!", "--+", 2},
      {"header lines are searched", "Ada Lovelace", "Found in 3 files!", "+++", 0},
      {"decoded part text", "Caf\u00e9 costs", "Found in 1 file!", "+--", 0},
      {"attachments are not searched", "Region,Sales", "Not found!", "---", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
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
    EXPECT_EQ(Form->SelectedRow(), c.selected);
  }

  // The search button does the same as Enter.
  box->setText(QStringLiteral("June"));
  Form->findChild<QAction*>(QStringLiteral("searchButton"))->trigger();
  EXPECT_EQ(StatusText(), QStringLiteral("Found in 1 file!"));
  const int selected = Form->SelectedRow();

  // Emptying the box clears marks and status text; selection and views stay.
  box->clear();
  EXPECT_EQ(StatusText(), QString());
  EXPECT_EQ(RowMarks(), QStringList(3, QStringLiteral("mail-open")));
  EXPECT_EQ(Form->SelectedRow(), selected);
  EXPECT_FALSE(Text("originalView").isEmpty());

  // A search with an empty box finds nothing.
  Dialogs.Informations.clear();
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Informations.size(), 1);
  EXPECT_EQ(Dialogs.Informations[0].second, QStringLiteral("Not found!"));
}

TEST_F(WindowTest, SearchStopsAtAnUnreadableFileWithoutAReport) {
  Form->Ekle(WindowData("invoice.eml"));
  Form->Ekle(QStringLiteral("/nonexistent/gone.eml"));
  Form->Ekle(WindowData("invoice.eml"));
  auto* box = Form->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  box->setText(QStringLiteral("invoice"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Informations.isEmpty());
  EXPECT_EQ(RowMarks(), (QStringList{QStringLiteral("tick"), QStringLiteral("mail-open"), QStringLiteral("mail-open")}));
}

TEST_F(WindowTest, SearchingAnEmptyListFindsNothing) {
  auto* box = Form->findChild<QLineEdit*>(QStringLiteral("searchBox"));
  box->setText(QStringLiteral("anything"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Dialogs.Informations.size(), 1);
  EXPECT_EQ(Dialogs.Informations[0].second, QStringLiteral("Not found!"));
}

}  // namespace
}  // namespace ostrel::app::test
