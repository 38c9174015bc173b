// The window's own small pieces: the application's error box for event handlers, and the preview's
// HTML and navigation rules.

#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>

#include "app/window/ostrel_application.h"
#include "app/window/preview_view.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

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

TEST(TPreviewPage, OnlyClickedWebAndMailLinksLeaveThePreview) {
  struct Case {
    const char* name;
    const char* url;
    QWebEnginePage::NavigationType type;
    bool mainFrame;
    bool accepted;
    bool opened;
  };
  const auto kClick = QWebEnginePage::NavigationTypeLinkClicked;
  const auto kOther = QWebEnginePage::NavigationTypeOther;
  const Case kCases[] = {
      {"clicked https link", "https://brimlow.example/report", kClick, true, false, true},
      {"clicked http link in capitals", "HTTP://brimlow.example/", kClick, true, false, true},
      {"clicked mail address", "mailto:ada@example.org", kClick, true, false, true},
      {"frame asking for a web page", "https://tracker.example/", kOther, false, false, false},
      {"refresh to a web page", "http://brimlow.example/", QWebEnginePage::NavigationTypeRedirect, true, false, false},
      {"link clicked inside a frame", "https://brimlow.example/", kClick, false, false, false},
      {"refresh to a mail address", "mailto:ada@example.org", kOther, true, false, false},
      {"scheme that only starts with http", "httpx-evil://brimlow.example/", kClick, true, false, false},
      {"custom scheme clicked", "x-custom:run?this", kClick, true, false, false},
      {"custom scheme by refresh", "x-custom:run?this", QWebEnginePage::NavigationTypeRedirect, true, false, false},
      {"network share clicked", "smb://brimlow.example/share", kClick, true, false, false},
      {"local file clicked", "file:///tmp/x.html", kClick, true, false, false},
      {"local file in a frame", "file:///etc/passwd", kOther, false, false, false},
      {"data page clicked", "data:text/html,<p>x</p>", kClick, true, false, false},
      {"blank page", "about:blank", QWebEnginePage::NavigationTypeTyped, true, true, false},
      {"the preview's own page", "ostrel-preview:message/1.html", QWebEnginePage::NavigationTypeTyped, true, true, false},
      {"an anchor of the preview's page", "ostrel-preview:message/1.html#end", kClick, true, true, false},
  };
  QWebEngineProfile profile;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRecordingShell shell;
    TTestPreviewPage page(&profile, shell, false, nullptr);
    const QUrl url(QString::fromLatin1(c.url));
    EXPECT_EQ(page.acceptNavigationRequest(url, c.type, c.mainFrame), c.accepted);
    // A mail address goes to the mail program, everything else to the browser.
    const bool mail = url.scheme() == QLatin1String("mailto");
    EXPECT_EQ(shell.OpenedUrls.size(), c.opened && !mail ? 1 : 0);
    EXPECT_EQ(shell.ComposedMails, c.opened && mail ? QList<QUrl>{url} : QList<QUrl>{});
  }
}

// A link with a target window makes a page that only passes a web or mail address on.
TEST(TPreviewPage, WindowOfATargetLinkPassesOnlyWebAndMailAddresses) {
  struct Case { const char* name; const char* url; bool opened; };
  const Case kCases[] = {
      {"web page", "https://brimlow.example/", true},
      {"mail address", "mailto:ada@example.org", true},
      {"custom scheme", "x-custom:run", false},
      {"local file", "file:///etc/passwd", false},
  };
  QWebEngineProfile profile;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRecordingShell shell;
    auto* page = new TTestPreviewPage(&profile, shell, true, nullptr);
    const QUrl url(QString::fromLatin1(c.url));
    EXPECT_FALSE(page->acceptNavigationRequest(url, QWebEnginePage::NavigationTypeLinkClicked, true));
    const bool mail = url.scheme() == QLatin1String("mailto");
    EXPECT_EQ(shell.OpenedUrls.size(), c.opened && !mail ? 1 : 0);
    EXPECT_EQ(shell.ComposedMails.size(), c.opened && mail ? 1 : 0);
    delete page;
  }
}

}  // namespace
}  // namespace ostrel::app::test
