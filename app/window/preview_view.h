#pragma once
// The HTML preview: a QWebEngineView that shows untrusted mail. JavaScript is off; the page's HTML
// is served from memory through the "ostrel-preview" scheme (no size limit, unlike setHtml); a
// clicked http or https link opens in the system's browser and the preview stays as it is.

#include <QByteArray>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ostrel::app {

class IDesktopShell;
class TPreviewSchemeHandler;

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
  // http and https (any address that starts with "http" in lower case) never load in the preview;
  // a clicked link goes to the system browser. Everything else loads.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  // A link with a target window: a throwaway page that passes its address to the system browser.
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  IDesktopShell& FShell;
  bool FForwardOnly;
};

class TPreviewView : public QWebEngineView {
  Q_OBJECT
 public:
  TPreviewView(IDesktopShell& shell, QWidget* parent = nullptr);
  ~TPreviewView() override;

  // Shows `html` (WriteHTMLToBrowser). Returns at once; the page loads in the background.
  void WriteHTMLToBrowser(const QString& html);
  // Shows "about:blank".
  void ShowBlank();
  // The bytes served for the page shown last (UTF-8 with a byte-order mark).
  QByteArray ServedHtml() const;
  // The address of the page that finished loading last.
  const QUrl& LoadedUrl() const { return FLoadedUrl; }

 private:
  QWebEngineProfile* FProfile;
  TPreviewSchemeHandler* FHandler;
  TPreviewPage* FPage;
  quint64 FPageNumber = 0;
  QUrl FLoadedUrl;
};

}  // namespace ostrel::app
