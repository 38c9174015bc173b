// Keyboard and desktop manners: Tab order, Delete, Ctrl+F, Ctrl+A, Enter, F10, mnemonics, the
// window's geometry, splitter and columns kept between runs, and the status bar's reports.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

// Sends real key and mouse events to a shown window and checks where the focus, the selection and
// the layout end up. Tests of the keyboard call ShowForm first, because Qt has no focus widget
// while the window is inactive; its assertion returns from the function it stands in, which
// therefore has to be void. ListShare divides the list's width by the sum of both panes, leaving
// out the handle, so sizes of 300 and 600 give one third; the splitter must have been laid out, or
// both sizes could be zero. Tests that do not depend on focus trigger actions directly.
class KeysTest : public WindowTest {
 protected:
  void ShowForm() {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }
  QLineEdit* SearchBox() const { return Window->findChild<QLineEdit*>(QStringLiteral("searchBox")); }
  QSplitter* Splitter() const { return Window->findChild<QSplitter*>(QStringLiteral("splitter")); }
  double ListShare() const {
    const QList<int> sizes = Splitter()->sizes();
    return double(sizes[0]) / (sizes[0] + sizes[1]);
  }
};

TEST_F(KeysTest, TabGoesFromSearchToListToTabsToView) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml"}) Window->AddPath(WindowData(name));
  ShowForm();
  SearchBox()->setFocus();
  // Each key goes to the widget that has the focus at that moment, as a user's key press would, so
  // every step starts where the last one ended.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), FileList());
  // Tab leaves the list rather than moving between its cells.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  auto* viewTabs = Window->findChild<QTabWidget*>(QStringLiteral("viewTabs"));
  // The focus widget is null when no widget has the focus, and the next line uses it.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // The focus lands on the tab bar, which is a child of the QTabWidget, so its parent is what has
  // to match.
  EXPECT_EQ(QApplication::focusWidget()->parentWidget(), viewTabs);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), FileList());

  // Arrows move the selection.
  FileList()->setCurrentCell(0, 0);
  // The current cell was set to row 0, so one press has to give row 1.
  QTest::keyClick(FileList(), Qt::Key_Down);
  EXPECT_EQ(Window->SelectedRow(), 1);
}

// Enter (or the keypad's Enter) in the list takes the keyboard to the view on screen, whichever
// tab shows; without a selected row it stays in the list.
TEST_F(KeysTest, EnterTakesTheKeyboardToTheViewShown) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml"}) Window->AddPath(WindowData(name));
  ShowForm();
  auto* viewTabs = Window->findChild<QTabWidget*>(QStringLiteral("viewTabs"));
  auto* htmlTabs = Window->findChild<QTabWidget*>(QStringLiteral("htmlTabs"));
  FileList()->setFocus();
  // No row is selected yet, so the key must leave the focus where it is.
  QTest::keyClick(FileList(), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), FileList());

  Window->SelectOnlyRow(0);
  // The message is loaded into the preview before the rounds begin, so a late load cannot disturb
  // the focus checks.
  ASSERT_TRUE(WaitForPreview());
  // The htmlTab index matters when viewTab is 0, where it chooses between the preview and the
  // source editor. Key_Return is the main key and Key_Enter the keypad's; both have to work.
  struct Case { int viewTab; int htmlTab; Qt::Key key; const char* view; };
  const Case kCases[] = {
      {0, 0, Qt::Key_Return, "previewView"}, {0, 0, Qt::Key_Enter, "previewView"},
      {0, 1, Qt::Key_Return, "sourceEditor"}, {1, 0, Qt::Key_Return, "textView"},
      {2, 0, Qt::Key_Enter, "originalView"},  {3, 0, Qt::Key_Return, "partsList"},
      {4, 0, Qt::Key_Return, "attachmentsList"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.view);
    viewTabs->setCurrentIndex(c.viewTab);
    htmlTabs->setCurrentIndex(c.htmlTab);
    // The previous round left the focus in a view, so it is put back before the next key.
    FileList()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), FileList());
    QTest::keyClick(FileList(), c.key);
    auto* view = Window->findChild<QWidget*>(QLatin1String(c.view));
    // On a failure the message names the class of the widget that has the focus instead, or says
    // none.
    EXPECT_TRUE(view->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  }
}

TEST_F(KeysTest, ShortcutsReachTheirCommands) {
  for (const char* name : {"quarterly_report.eml", "invoice.eml", "two_scans.eml"}) Window->AddPath(WindowData(name));
  ShowForm();
  // Ctrl+F goes to the search box from anywhere.
  FileList()->setFocus();
  // The key is sent to the list, so reaching the search box shows that the shortcut works from
  // another widget.
  QTest::keyClick(FileList(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), SearchBox());
  // Delete in the search box edits the text and leaves the rows alone.
  SearchBox()->setText(QStringLiteral("ab"));
  SearchBox()->setCursorPosition(0);
  // A row is selected on purpose: if Delete reached the window's shortcut instead of the search
  // box, the row count below would drop from 3 to 2.
  FileList()->selectRow(0);
  SearchBox()->setFocus();
  QTest::keyClick(SearchBox(), Qt::Key_Delete);
  EXPECT_EQ(SearchBox()->text(), QStringLiteral("b"));
  EXPECT_EQ(FileList()->rowCount(), 3);
  // Ctrl+A in the list selects every row; Delete removes the selected rows.
  FileList()->setFocus();
  QTest::keyClick(FileList(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(FileList()->selectionModel()->selectedRows().size(), 3);
  // The rows are quarterly_report, invoice and two_scans, so deleting 0 and 2 leaves the invoice.
  SelectRows({0, 2});
  QTest::keyClick(FileList(), Qt::Key_Delete);
  EXPECT_EQ(RowCaptions(), QStringList{WindowData("invoice.eml")});

  struct Case { const char* action; QKeySequence keys; };
  const Case kCases[] = {
      {"addFiles", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"addFolder", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {"quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"removeSelectedRows", QKeySequence(Qt::Key_Delete)},
  };
  // These shortcuts are read from their actions and not pressed, so "quit" is checked without
  // closing the window.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(Window->findChild<QAction*>(QLatin1String(c.action))->shortcut(), c.keys);
  }
  // Ctrl+O opens the files dialog.
  FileList()->setFocus();
  // The answer has to be queued before the key, because the dialog is asked while the key is
  // handled. One row was left, so the new file makes two.
  Dialogs.FileAnswers.push_back({WindowData("two_scans.eml")});
  QTest::keyClick(FileList(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(FileList()->rowCount(), 2);
}

TEST_F(KeysTest, EveryMenuAndButtonHasItsOwnMnemonic) {
  // Returns the letter after the first '&' in lower case, so that &S and &s count as the same key.
  // "Add F&older..." gives 'o'. A text without '&', or with it at the very end, gives a null
  // QChar, which the checks below refuse.
  const auto mnemonic = [](const QString& text) {
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  QList<QList<QAction*>> groups{Window->menuBar()->actions()};
  // Each entry of the menu bar must have a menu, since the pointer is used unchecked. The bar is
  // one group and each menu another, because a letter has to be unique just among the entries
  // shown together.
  for (QAction* menu : Window->menuBar()->actions()) groups << menu->menu()->actions();
  for (const char* popup : {"exportSelectedMenu", "exportAllMenu", "fileListMenu"})
    groups << Window->findChild<QMenu*>(QLatin1String(popup))->actions();
  for (const auto& group : groups) {
    QList<QChar> seen;
    for (QAction* action : group) {
      // Separators cannot be chosen and need no letter.
      if (action->isSeparator()) continue;
      SCOPED_TRACE(action->text().toStdString());
      const QChar key = mnemonic(action->text());
      EXPECT_FALSE(key.isNull());
      EXPECT_FALSE(seen.contains(key));
      seen << key;
    }
  }
  // The four buttons share one set, as they belong to the same window.
  QList<QChar> buttonKeys;
  for (const char* name : {"addFilesButton", "addFolderButton", "exportSelectedButton", "exportAllButton"}) {
    const QChar key = mnemonic(Window->findChild<QPushButton*>(QLatin1String(name))->text());
    EXPECT_FALSE(key.isNull()) << name;
    EXPECT_FALSE(buttonKeys.contains(key)) << name;
    buttonKeys << key;
  }

  // F10 opens the first menu.
  ShowForm();
  QTest::keyClick(Window.get(), Qt::Key_F10);
  auto* fileMenu = Window->findChild<QMenu*>(QStringLiteral("fileMenu"));
  QTRY_VERIFY_WITH_TIMEOUT(fileMenu->isVisible(), 2000);
  // An open popup would keep taking the keyboard and mouse, so it is closed before the test ends.
  fileMenu->close();
}

TEST_F(KeysTest, GeometrySplitterColumnsAndSortAreKept) {
  // A first start opens centred on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The centre of a rectangle is rounded to whole pixels, so the two centres may differ by up to
  // two pixels in total. This has to be read before the window is resized.
  EXPECT_LE((Window->geometry().center() - screen.center()).manhattanLength(), 2);

  ShowForm();
  Window->resize(1000, 640);
  QTest::qWait(20);
  // Drag the splitter handle to give the list about a third of the width.
  QSplitterHandle* handle = Splitter()->handle(1);
  const QPoint start(handle->width() / 2, handle->height() / 2);
  const int target = Splitter()->width() / 3;
  // Mouse events for the handle need its own coordinates, so the target is taken from the splitter
  // to the screen and back. With a width of 960 the target is at 320.
  const QPoint end = handle->mapFromGlobal(Splitter()->mapToGlobal(QPoint(target, start.y())));
  QTest::mousePress(handle, Qt::LeftButton, {}, start);
  // A splitter handle follows a move just while the left button is down, so the event is built
  // with that button in its buttons. Its button is NoButton, since a move presses nothing.
  QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(handle->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
  // The share reached by the drag is kept for the later checks, since it may differ a little from
  // an exact third.
  const double share = ListShare();
  EXPECT_NEAR(share, 1.0 / 3, 0.05);

  // Resizing keeps the share instead of going back to half.
  Window->resize(1200, 700);
  QTest::qWait(20);
  EXPECT_NEAR(ListShare(), share, 0.01);

  QHeaderView* header = FileList()->horizontalHeader();
  header->resizeSection(MainWindow::kSubjectColumn, 333);
  header->setSortIndicator(MainWindow::kDateColumn, Qt::DescendingOrder);
  // These values are taken while the first window is open, because the window started below has to
  // come up with them.
  const QRect geometry = Window->geometry();
  Window->close();

  StartWindow({});
  ShowForm();
  EXPECT_EQ(Window->size(), geometry.size());
  EXPECT_NEAR(ListShare(), share, 0.01);
  // The earlier header belongs to the window that StartWindow replaced, so it has to be fetched
  // again.
  header = FileList()->horizontalHeader();
  EXPECT_EQ(header->sectionSize(MainWindow::kSubjectColumn), 333);
  EXPECT_EQ(header->sortIndicatorSection(), MainWindow::kDateColumn);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(KeysTest, StatusBarReportsExportsAndMissingHandlers) {
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->AddPath(WindowData("invoice.eml"));
  ostrel::test::ScratchFolder out;
  const QString folder = QString::fromStdString(out.Path().string());
  Dialogs.FolderAnswers.push_back({folder});
  Trigger("exportAllHtml");
  EXPECT_EQ(StatusText(), QStringLiteral("Exported 2 files to ") + folder);
  auto* openFolder = Window->findChild<QPushButton*>(QStringLiteral("openExportFolder"));
  ASSERT_NE(openFolder, nullptr);
  // isHidden asks about the button's own flag. isVisible would also need the window on the screen,
  // and this test does not show it.
  EXPECT_FALSE(openFolder->isHidden());
  openFolder->click();
  // constLast must not be called on an empty list.
  ASSERT_FALSE(Shell.OpenedUrls.isEmpty());
  EXPECT_EQ(Shell.OpenedUrls.constLast(), QUrl::fromLocalFile(folder));

  // "Save Text" and "Save Original As Text" propose different names.
  SelectRows({1});
  Trigger("exportSelectedText");
  Trigger("exportSelectedOriginal");
  // Both names come from invoice.eml without its extension; the addition in the second keeps the
  // two exports of one message apart.
  EXPECT_EQ(Dialogs.ProposedSaveNames.mid(0, 2), (QStringList{"invoice.txt", "invoice (original).txt"}));

  // Without a program for it the status bar says so.
  Shell.Handles = false;
  // Row 1 is still selected, which these commands need in order to do something. The three reports
  // differ, so a text left over from the previous round cannot pass.
  struct Case { const char* action; const char* caption; const char* report; };
  const Case kCases[] = {
      {"openInTextEditor", "Open in &Text Editor", "No program is installed to open text files."},
      {"showInFileManager", "Show in File &Manager", "No program is installed to show folders."},
      {"openWithDefaultApplication", "Open with &Default Application", "No program is installed to open this file."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(Window->findChild<QAction*>(QLatin1String(c.action))->text(), QString::fromUtf8(c.caption));
    Trigger(c.action);
    EXPECT_EQ(StatusText(), QString::fromUtf8(c.report));
  }
}

}  // namespace
}  // namespace ostrel::app::test
