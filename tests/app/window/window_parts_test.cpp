// The window's own small pieces: the error box text, the preview's HTML and navigation rules, the
// popup re-click rule, and desktop entry commands.

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

#include "app/window/desktop_shell.h"
#include "app/window/error_box.h"
#include "app/window/popup_menu_below_button.h"
#include "app/window/preview_view.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

TEST(ErrorBoxText, FullStopRule) {
  struct Case { const char* name; const char* message; const char* expected; };
  constexpr Case kCases[] = {
      {"letter gets a full stop", "Cannot load message from file /a/b.eml", "Cannot load message from file /a/b.eml."},
      {"full stop stays single", "Error saving attachment.", "Error saving attachment."},
      {"closing bracket (41) gets none", "Disk full (28)", "Disk full (28)"},
      {"slash (47) gets one", "Folder /tmp/", "Folder /tmp/."},
      {"hyphen (45) gets none", "failed -", "failed -"},
      {"empty stays empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.expected));
  }
}

// An object whose event handler fails, as a window handler can.
class TFailingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("Cannot read /a/b.eml: Permission denied");
    return QObject::event(event);
  }
};

TEST(TOstrelApplication, ErrorOfAnEventHandlerShowsTheErrorBox) {
  TScriptedDialogs dialogs;
  auto* application = static_cast<TOstrelApplication*>(QCoreApplication::instance());
  application->SetDialogs(&dialogs);
  TFailingObject receiver;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  application->SetDialogs(nullptr);
  ASSERT_EQ(dialogs.Errors.size(), 1);
  EXPECT_EQ(dialogs.Errors[0].first, QStringLiteral("Ostrel"));
  EXPECT_EQ(dialogs.Errors[0].second, QStringLiteral("Cannot read /a/b.eml: Permission denied."));
}

TEST(PreparePreviewHtml, CutsAfterTheClosingTagAndDropsTheCompatibilityElement) {
  struct Case { const char* name; const char* text; const char* expected; };
  constexpr Case kCases[] = {
      {"content after a capital closing tag is cut", "<HTML><b>x</b></HTML>\r\ntrailer", "<HTML><b>x</b></HTML>"},
      {"first closing tag wins", "<p>a</html>b</html>c", "<p>a</html>"},
      {"no closing tag keeps everything", "<p>plain</p>", "<p>plain</p>"},
      {"element removed in any case",
       "<head><META HTTP-EQUIV=\"x-ua-compatible\" CONTENT=\"ie=edge,chrome=1\"/><title>t</title></head>",
       "<head><title>t</title></head>"},
      {"element with other spacing stays", "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />",
       "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreparePreviewHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
  }
}

// Opens the protected navigation decision for the test.
class TTestPreviewPage : public TPreviewPage {
 public:
  using TPreviewPage::acceptNavigationRequest;
  using TPreviewPage::TPreviewPage;
};

TEST(TPreviewPage, WebAddressesLeaveThePreviewOnlyWhenClicked) {
  struct Case {
    const char* name;
    const char* url;
    QWebEnginePage::NavigationType type;
    bool mainFrame;
    bool accepted;
    bool opened;
  };
  const Case kCases[] = {
      {"clicked https link", "https://brimlow.example/report", QWebEnginePage::NavigationTypeLinkClicked, true, false, true},
      {"clicked http link in capitals", "HTTP://brimlow.example/", QWebEnginePage::NavigationTypeLinkClicked, true, false, true},
      {"frame asking for a web page", "https://tracker.example/", QWebEnginePage::NavigationTypeOther, false, false, false},
      {"refresh to a web page", "http://brimlow.example/", QWebEnginePage::NavigationTypeRedirect, true, false, false},
      {"blank page", "about:blank", QWebEnginePage::NavigationTypeTyped, true, true, false},
      {"local file", "file:///tmp/x.html", QWebEnginePage::NavigationTypeLinkClicked, true, true, false},
      {"mail address", "mailto:ada@example.org", QWebEnginePage::NavigationTypeLinkClicked, true, true, false},
  };
  QWebEngineProfile profile;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRecordingShell shell;
    TTestPreviewPage page(&profile, shell, false, nullptr);
    EXPECT_EQ(page.acceptNavigationRequest(QUrl(QString::fromLatin1(c.url)), c.type, c.mainFrame), c.accepted);
    EXPECT_EQ(shell.OpenedUrls.size(), c.opened ? 1 : 0);
  }
}

TEST(PopupMenuBelowButton, ClickThatClosesTheMenuDoesNotReopenIt) {
  QWidget window;
  auto* button = new QPushButton(QStringLiteral("Export Selected"), &window);
  auto* other = new QPushButton(QStringLiteral("Export All"), &window);
  QMenu menu(&window);
  menu.addAction(QStringLiteral("Save HTML..."));
  window.show();
  int opened = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    ++opened;
    QTimer::singleShot(0, &menu, &QMenu::close);
  });

  PopupMenuBelowButton(button, &menu);
  EXPECT_EQ(opened, 1);
  PopupMenuBelowButton(button, &menu);  // the click that closed it
  EXPECT_EQ(opened, 1);
  PopupMenuBelowButton(button, &menu);  // memory cleared: opens again
  EXPECT_EQ(opened, 2);
  PopupMenuBelowButton(other, &menu);   // another button is another click
  EXPECT_EQ(opened, 3);
  QTest::qWait(120);
  PopupMenuBelowButton(other, &menu);   // 100 ms after closing opens again
  EXPECT_EQ(opened, 4);
}

TEST(TQtAppDialogs, FolderDialogOfAddFolderTakesSeveralFolders) {
  TQtAppDialogs dialogs;
  for (bool multiple : {true, false}) {
    SCOPED_TRACE(multiple ? "several folders" : "one folder");
    QString title;
    QString accept;
    bool extended = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      title = dialog->windowTitle();
      accept = dialog->labelText(QFileDialog::Accept);
      for (auto* view : dialog->findChildren<QAbstractItemView*>(QStringLiteral("listView")))
        extended = view->selectionMode() == QAbstractItemView::ExtendedSelection;
      dialog->reject();
    });
    EXPECT_TRUE(dialogs.ChooseFolders(nullptr, QDir::tempPath(), multiple).isEmpty());
    EXPECT_EQ(title, QStringLiteral("Select folder:"));
    EXPECT_EQ(accept, QStringLiteral("Select"));
    EXPECT_EQ(extended, multiple);
  }
}

TEST(DesktopExecCommand, FieldCodes) {
  const QString path = QStringLiteral("/mail/a b.eml");
  struct Case { const char* name; const char* exec; QStringList expected; };
  const Case kCases[] = {
      {"file code", "gedit %U", {"gedit", path}},
      {"no code appends the file", "mousepad", {"mousepad", path}},
      {"other codes dropped", "kate -b %i %F", {"kate", "-b", path}},
      {"quoted program", "\"/opt/my editor/ed\" --new %f", {"/opt/my editor/ed", "--new", path}},
      {"escaped percent", "ed --opt=50%% %f", {"ed", "--opt=50%", path}},
      {"empty", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DesktopExecCommand(QString::fromUtf8(c.exec), path), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::app::test
