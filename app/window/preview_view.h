#pragma once
// The HTML preview: a QWebEngineView that shows untrusted mail. JavaScript is off; the page's HTML
// is served from memory through the "ostrel-preview" scheme (no size limit, unlike setHtml).
//
// What a message may do in here is decided in three places, each enough on its own for loads:
// - a request gate on the profile refuses every request whose scheme is not "ostrel-preview" or
//   data: (so no http, https, ftp, ws, file ... ever leaves the process, and no host name is
//   looked up), unless the page was written with remote content allowed, which opens http and
//   https for that page only;
// - the page settings forbid local content to reach remote or file: addresses;
// - the navigation policy (TPreviewPage) keeps the page where it is: only the preview's own pages
//   load, a person's click on an http, https or mailto: link goes to the desktop (IDesktopShell),
//   and everything else is refused, including schemes the desktop would hand to some program.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ostrel::app {

class IDesktopShell;
class TPreviewSchemeHandler;
class TPreviewRequestGate;

// Registers the "ostrel-preview" scheme. Must run once before the QApplication is created.
void RegisterPreviewScheme();

// The preview's HTML from the source editor's text: cut after the first "</html>" (letters compared
// in lower case) and every `<meta http-equiv="X-UA-Compatible" content="IE=edge,chrome=1"/>` removed
// (letter case ignored).
QString PreparePreviewHtml(QString text);

// The page of the preview and of windows a link asks for: decides which navigations stay inside.
class TPreviewPage : public QWebEnginePage {
 public:
  TPreviewPage(QWebEngineProfile* profile, IDesktopShell& shell, bool forwardOnly, QObject* parent);

 protected:
  // Only the preview's own pages and about:blank load. A click on a link in the main frame to an
  // http, https or mailto: address goes to the desktop; every other navigation, clicked or not,
  // is refused.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  // A link with a target window: a throwaway page that passes its address to the system browser.
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  // A web address to the browser, a mailto: address to the mail program.
  void HandOver(const QUrl& url);

  IDesktopShell& FShell;
  bool FForwardOnly;
};

// A part of the message the page shows inline, served from memory at its address.
struct TPreviewResource {
  QByteArray ContentType;
  QByteArray Bytes;
};

class TPreviewView : public QWebEngineView {
  Q_OBJECT
 public:
  TPreviewView(IDesktopShell& shell, QWidget* parent = nullptr);
  ~TPreviewView() override;

  // Shows `html` (WriteHTMLToBrowser). Returns at once; the page loads in the background. With
  // `allowRemote`, this page may load http and https addresses (the "Load remote content" choice);
  // the next page is closed again.
  void WriteHTMLToBrowser(const QString& html, bool allowRemote = false);
  // The same with the message's inline parts: `resources[n]` is served at
  // NextResourcePrefix() + n while this page is shown.
  void WriteHTMLToBrowser(const QString& html, const QList<TPreviewResource>& resources, bool allowRemote);
  // The address prefix of the inline parts of the page written next.
  QString NextResourcePrefix() const;
  // The inline part addresses served for the page on screen, in the order they were asked for.
  const QList<QUrl>& ServedResources() const;
  // Shows "about:blank".
  void ShowBlank();
  // The bytes served for the page shown last (UTF-8 with a byte-order mark).
  QByteArray ServedHtml() const;
  // The address of the page that finished loading last.
  const QUrl& LoadedUrl() const { return FLoadedUrl; }

 private:
  QWebEngineProfile* FProfile;
  TPreviewSchemeHandler* FHandler;
  TPreviewRequestGate* FGate;
  TPreviewPage* FPage;
  quint64 FPageNumber = 0;
  QUrl FLoadedUrl;
};

}  // namespace ostrel::app
