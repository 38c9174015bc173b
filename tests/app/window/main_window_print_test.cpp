// Print and PDF from the window, with the dialogs answered by the test: the menu entries, the PDF
// of the selected message and Export All as PDF.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "tests/app/window/window_fixture.h"
#include "tests/support/screenshot.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

bool IsPdf(const fs::path& file) { return ostrel::test::ReadFileBytes(file).rfind("%PDF-", 0) == 0; }

TEST_F(WindowTest, PrintAndSaveAsPdfForTheSelectedMessage) {
  auto* print = Window->findChild<QAction*>(QStringLiteral("print"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
  ASSERT_NE(Window->findChild<QAction*>(QStringLiteral("savePdf")), nullptr);
  auto* fileMenu = Window->findChild<QMenu*>(QStringLiteral("fileMenu"));
  ASSERT_NE(fileMenu, nullptr);
  QStringList entries;
  for (const QAction* action : fileMenu->actions()) entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
  // In the File menu, just above Exit.
  const qsizetype at = entries.indexOf(QStringLiteral("&Print..."));
  ASSERT_GE(at, 0) << entries.join(u',').toStdString();
  EXPECT_EQ(entries.mid(at), (QStringList{QStringLiteral("&Print..."), QStringLiteral("Save as P&DF..."),
                                         QStringLiteral("-"), QStringLiteral("E&xit")}));
  if (std::getenv("OSTREL_SCREENSHOT_DIR") != nullptr) {
    Window->show();
    QTest::qWaitForWindowExposed(Window.get());
    Window->menuBar()->setActiveAction(fileMenu->menuAction());
    QTest::qWait(300);
    ostrel::test::SaveScreenshot(*fileMenu, "file_menu_print.png");
    ostrel::test::SaveScreenScreenshot("file_menu_print_screen.png");
    fileMenu->hide();
  }

  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(WindowData("quarterly_report.eml"));
  for (const char* action : {"print", "savePdf", "exportSelectedPdf"}) {  // no row selected: a beep each, no dialog
    Trigger(action);
  }
  EXPECT_EQ(Dialogs.Beeps, 3);
  EXPECT_TRUE(Dialogs.ProposedSaveNames.isEmpty());

  SelectRows({1});
  // The test's dialogs cancel the print dialog: nothing is printed and nothing is reported.
  Trigger("print");
  EXPECT_TRUE(Dialogs.Errors.isEmpty());

  Dialogs.SaveAnswers = {Q(out.Path() / "report.pdf")};
  Trigger("savePdf");
  EXPECT_EQ(Dialogs.ProposedSaveNames, QStringList{QStringLiteral("quarterly_report.pdf")});
  EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.value(0).second.toStdString();
  EXPECT_TRUE(IsPdf(out.Path() / "report.pdf"));
}

TEST_F(WindowTest, ExportAllAsPdfWritesOneFileForEachRow) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(WindowData("quarterly_report.eml"));
  Dialogs.FolderAnswers = {{Q(out.Path())}};
  Trigger("exportAllPdf");
  EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.value(0).second.toStdString();
  EXPECT_TRUE(IsPdf(out.Path() / "invoice.pdf"));
  EXPECT_TRUE(IsPdf(out.Path() / "quarterly_report.pdf"));
  EXPECT_EQ(ostrel::test::CountFolderEntries(out.Path()), 2);
}

}  // namespace
}  // namespace ostrel::app::test
