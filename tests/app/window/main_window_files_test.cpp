// The file list: rows from the dialogs, the folder scan, drops and the command line; removing rows.

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

// Drives the main window through its actions, events and start arguments, and compares the rows,
// views and status text that result. A test first queues answers in Dialogs, or builds a drop or a
// command line, then triggers the action and reads the list back through the fixture's helpers.
// Rows from the files dialog are there at once, but folders are scanned in the background, so
// tests with folders poll until the scan or the rows are complete. What the window hands to the
// desktop is read from the lists in Shell.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

TEST_F(WindowTest, StartsWithItsCaptionSizeAndEntries) {
  EXPECT_EQ(Window->windowTitle(), QStringLiteral("Brimlow - Ostrel"));
  EXPECT_EQ(Window->AppCaption(), QStringLiteral("Brimlow - Ostrel"));
  EXPECT_EQ(Window->size(), QSize(724, 470));
  EXPECT_TRUE(Window->DataFolder().endsWith(u'/'));
  ASSERT_NE(Window->Settings(), nullptr);
  EXPECT_EQ(FileList()->horizontalHeaderItem(MainWindow::kFileColumn)->text(), QStringLiteral("File"));
  EXPECT_EQ(FileList()->horizontalHeaderItem(MainWindow::kSizeColumn)->text(), QStringLiteral("Size"));

  // The name is the action's object name, by which the window is searched, and the caption
  // includes the '&' of its mnemonic. Enabled and visible are separate: "language" is neither,
  // while "about" and "sendFeedback" are visible but disabled in this window.
  struct EntryCase { const char* name; const char* caption; bool enabled; bool visible; };
  const EntryCase kEntries[] = {
      {"clearList", "&Clear", true, true},
      {"addFiles", "Add &Files...", true, true},
      {"addFolder", "Add F&older...", true, true},
      {"quit", "E&xit", true, true},
      {"onlineHelp", "Online &Help", true, true},
      {"updateNotifications", "&Update Notifications", false, true},
      {"language", "&Language...", false, false},
      {"sendFeedback", "Send &Feedback...", false, true},
      {"about", "&About...", false, true},
      {"exportSelectedHtml", "Save &HTML...", true, true},
      {"exportAllAttachments", "Save &Attachments...", true, true},
      {"openInTextEditor", "Open in &Text Editor", true, true},
      {"showInFileManager", "Show in File &Manager", true, true},
      {"saveAllAttachments", "Save All...", true, true},
  };
  for (const auto& entry : kEntries) {
    SCOPED_TRACE(entry.name);
    auto* action = Window->findChild<QAction*>(QLatin1String(entry.name));
    // A missing action has to end the test here, because the next lines use the pointer.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromLatin1(entry.caption));
    EXPECT_EQ(action->isEnabled(), entry.enabled);
    EXPECT_EQ(action->isVisible(), entry.visible);
  }
  // Being disabled does not clear the check mark: the table above expects this entry disabled, and
  // it still has to be checked.
  EXPECT_TRUE(Window->findChild<QAction*>(QStringLiteral("updateNotifications"))->isChecked());
  // The update check is not part of this program yet: its timer never runs.
  EXPECT_FALSE(Window->findChild<QTimer*>(QStringLiteral("updateCheckTimer"))->isActive());
}

TEST_F(WindowTest, AddFilesKeepsDialogOrderDuplicatesAndMissingFiles) {
  ostrel::test::ScratchFolder folder;
  const auto sized = folder.Write("any.name", std::string(1234567, 'x'));
  const QString report = WindowData("quarterly_report.eml");
  // The same path is given twice and the last one does not exist. Four answers have to give four
  // rows, so the dialog's paths are neither merged nor filtered.
  Dialogs.FileAnswers.push_back({report, Q(sized), report, QStringLiteral("/nonexistent/typed.eml")});
  Trigger("addFiles");
  EXPECT_EQ(RowCaptions(), (QStringList{report, Q(sized), report, QStringLiteral("/nonexistent/typed.eml")}));
  // Human units in the column, the exact bytes in the tooltip (the tests' locale groups no digits).
  EXPECT_EQ(RowSizes().at(1), QStringLiteral("1.2 MB"));
  EXPECT_EQ(FileList()->item(1, MainWindow::kSizeColumn)->toolTip(), QStringLiteral("1234567 bytes"));
  // A file that cannot be found keeps its row and shows -1 as its size.
  EXPECT_EQ(RowSizes().at(3), QStringLiteral("-1"));
  EXPECT_EQ(RowMarks(), QStringList(4, QStringLiteral("mail-open")));

  // The single queued answer was used by the first call, so this dialog returns no files and the
  // four rows stay.
  Trigger("addFiles");  // cancelled
  EXPECT_EQ(FileList()->rowCount(), 4);
}

TEST_F(WindowTest, AddFolderScansEveryChosenFolder) {
  ostrel::test::ScratchFolder first;
  ostrel::test::ScratchFolder second;
  fs::create_directories(first.Path() / "sub");
  first.Write("a.eml", "x");
  // The upper-case extension is found in a subfolder, so the scan goes down the tree and ignores
  // case. In skip.eml.bak the last extension is .bak, so that file is left out.
  first.Write("sub/b.HOTMAIL", "x");
  first.Write("skip.eml.bak", "x");
  second.Write("c.msg", "x");
  Dialogs.FolderAnswers.push_back({Q(first.Path()), Q(second.Path())});
  Trigger("addFolder");
  // The action returns while the scan is still running, so reading the rows before this wait could
  // give a partial list.
  QTRY_VERIFY_WITH_TIMEOUT(!Window->Scanning(), 10000);

  ASSERT_EQ(Dialogs.FolderRequestsMultiple, QList<bool>{true});
  QStringList rows = RowCaptions();
  EXPECT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows.contains(Q(first.Path() / "a.eml")));
  EXPECT_TRUE(rows.contains(Q(first.Path() / "sub" / "b.HOTMAIL")));
  // The chosen folders are scanned in the order given, so the second one's file comes last and
  // that folder becomes LastFolder.
  EXPECT_EQ(rows.constLast(), Q(second.Path() / "c.msg"));
  EXPECT_EQ(Window->LastFolder(), Q(second.Path()));
  EXPECT_EQ(StatusText(), QString());

  // The next folder dialog opens where the last scan was.
  Trigger("addFolder");
  EXPECT_EQ(Dialogs.FolderRequestStarts.constLast(), Q(second.Path()));
}

TEST_F(WindowTest, DropAddsFilesWhateverTheirNameAndScansFolders) {
  ostrel::test::ScratchFolder folder;
  fs::create_directories(folder.Path() / "tree");
  // A .txt file dropped by itself gets a row, while tree/ignored.txt, met during a folder scan,
  // does not: the name filter applies to scanning and not to files named directly.
  const auto loose = folder.Write("notes.txt", "x");
  folder.Write("tree/inner.eml", "x");
  folder.Write("tree/ignored.txt", "x");

  // The events keep a plain pointer to this object, so it has to live until both have been
  // delivered. sendEvent delivers at once, which is why locals are enough.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Q(loose)), QUrl::fromLocalFile(Q(folder.Path() / "tree"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window.get(), &enter);
  // Qt offers a drop to a widget that accepted the drag on entering, so this acceptance is needed
  // for real drops.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Window.get(), &drop);
  // The loose file and the scanned one arrive at different times, so the comparison is repeated
  // until both rows are there in the order of the URLs.
  QTRY_COMPARE_WITH_TIMEOUT(RowCaptions(), (QStringList{Q(loose), Q(folder.Path() / "tree" / "inner.eml")}), 10000);
}

TEST_F(WindowTest, CommandLinePathsAreAddedAfterStartAndUnknownOnesIgnored) {
  ostrel::test::ScratchFolder folder;
  folder.Write("one.eml", "x");
  const auto file = folder.Write("two.anything", "x");
  // The paths are a folder, a missing file and a file. The missing one gets no row here, unlike a
  // missing path from the files dialog, and the others keep their order although the folder needs
  // a scan.
  StartWindow({Q(folder.Path()), QStringLiteral("/nonexistent/none.eml"), Q(file)});
  EXPECT_EQ(FileList()->rowCount(), 0);  // nothing before the timer
  auto* timer = Window->findChild<QTimer*>(QStringLiteral("commandLineTimer"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 100);
  QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
  QTRY_COMPARE_WITH_TIMEOUT(RowCaptions(), (QStringList{Q(folder.Path() / "one.eml"), Q(file)}), 10000);
  // The first one is selected, as when a file manager opens a message with the program.
  QTRY_COMPARE_WITH_TIMEOUT(Window->SelectedRow(), 0, 5000);
}

TEST_F(WindowTest, ClearAndDeleteEmptyTheViewsButKeepTheStatusText) {
  const QString report = WindowData("quarterly_report.eml");
  const QString invoice = WindowData("invoice.eml");
  // The repeated paths make a wrong removal show. Taking out row 0 and then row 2 of the shortened
  // list would leave invoice and report, where the test expects two invoices.
  for (const QString& path : {report, invoice, report, invoice}) Window->AddPath(path);

  // Selecting a row fills the views, so the checks below for empty views start from views with
  // content.
  SelectRows({0});
  EXPECT_FALSE(Attachments().isEmpty());
  // Delete Selected with rows 0 and 2 selected removes both and empties the views.
  SelectRows({0, 2});
  Trigger("removeSelectedRows");
  EXPECT_EQ(RowCaptions(), (QStringList{invoice, invoice}));
  EXPECT_TRUE(Attachments().isEmpty());
  EXPECT_TRUE(Parts().isEmpty());
  EXPECT_TRUE(Text("originalView").isEmpty());

  // Without a selection nothing goes, but the views are emptied all the same.
  SelectRows({1});
  EXPECT_FALSE(Text("originalView").isEmpty());
  FileList()->clearSelection();
  Trigger("removeSelectedRows");
  EXPECT_EQ(FileList()->rowCount(), 2);
  EXPECT_TRUE(Text("originalView").isEmpty());

  // The text is put into the panel by hand, so clearing the list has something to keep.
  Window->findChild<QLabel*>(QStringLiteral("statusPanel"))->setText(QStringLiteral("Found in 1 file!"));
  Trigger("clearList");
  EXPECT_EQ(FileList()->rowCount(), 0);
  EXPECT_EQ(StatusText(), QStringLiteral("Found in 1 file!"));
  // Removing all rows is also run on a list that is already empty, and has to leave it so.
  Trigger("removeAllRows");
  EXPECT_EQ(FileList()->rowCount(), 0);
}

TEST_F(WindowTest, RowCommandsActOnTheFirstSelectedRow) {
  Window->AddPath(QStringLiteral("/mail/a.eml"));
  Window->AddPath(QStringLiteral("/mail/b.eml"));
  Trigger("openInTextEditor");  // nothing selected: nothing happens
  EXPECT_TRUE(Shell.EditedFiles.isEmpty());

  // Neither path is expected to be a real message. With the selection model's signals blocked,
  // nothing connected to it runs while the rows are selected.
  FileList()->selectionModel()->blockSignals(true);
  // Row 1 is named before row 0, yet the commands get /mail/a.eml: the topmost selected row
  // counts, not the order of selecting.
  SelectRows({1, 0});
  FileList()->selectionModel()->blockSignals(false);
  Trigger("openWithDefaultApplication");
  Trigger("openInTextEditor");
  Trigger("showInFileManager");
  EXPECT_EQ(Shell.OpenedUrls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/mail/a.eml"))});
  EXPECT_EQ(Shell.EditedFiles, QStringList{QStringLiteral("/mail/a.eml")});
  EXPECT_EQ(Shell.ShownFiles, QStringList{QStringLiteral("/mail/a.eml")});
}

TEST_F(WindowTest, HelpWindowsAreShownByTheProgramThatGivesThem) {
  QStringList shown;
  MainWindowOptions options;
  options.Dialogs = &Dialogs;
  options.Shell = &Shell;
  options.DataFolder = QString::fromStdString(Data.Path().string());
  // Giving this callback is what enables "about". No callback is given for feedback, so that
  // action stays disabled. The lambda writes to shown, which is declared before the window and so
  // outlives it.
  options.ShowAbout = [&shown](MainWindow&) { shown << QStringLiteral("about"); };
  MainWindow form(options);
  auto* about = form.findChild<QAction*>(QStringLiteral("about"));
  auto* feedback = form.findChild<QAction*>(QStringLiteral("sendFeedback"));
  EXPECT_TRUE(about->isEnabled());
  EXPECT_FALSE(feedback->isEnabled());
  about->trigger();
  EXPECT_EQ(shown, QStringList{QStringLiteral("about")});
}

TEST_F(WindowTest, OnlineHelpOpensTheProductPageOfTheConfiguredHost) {
  Trigger("onlineHelp");
  // The whole list is compared, so one trigger has to open exactly one address.
  EXPECT_EQ(Shell.OpenedUrls, QList<QUrl>{QUrl(QStringLiteral("https://brimlow.example/help/ostrel/"))});
}

}  // namespace
}  // namespace ostrel::app::test
