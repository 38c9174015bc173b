#include "app/window/preview_view.h"

#include <QBuffer>
#include <QRegularExpression>
#include <atomic>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "ui/desktop_shell.h"

namespace ostrel::app {

namespace {

const QByteArray kSchemeName = QByteArrayLiteral("ostrel-preview");

// QUrl keeps schemes in lower case, so "HTTP://..." compares equal and "httpx-evil://..." does not.
bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsMailAddress(const QUrl& url) { return url.scheme() == QLatin1String("mailto"); }

// The addresses a person may follow out of a message by clicking: the browser or the mail program.
bool MayLeaveByClick(const QUrl& url) { return IsWebAddress(url) || IsMailAddress(url); }

}  // namespace

// Refuses every request of the preview's pages whose scheme is not the preview's own or data:.
// http and https pass only while the page on screen was written with remote content allowed.
class TPreviewRequestGate : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetRemoteAllowed(bool allowed) { FRemoteAllowed.store(allowed); }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(kSchemeName) || scheme == QLatin1String("data")) return;
    if (FRemoteAllowed.load() && IsWebAddress(url)) return;
    info.block(true);
  }

 private:
  std::atomic<bool> FRemoteAllowed{false};
};

// Serves the current page's bytes at its address and its inline parts at the resource prefix
// followed by their position; any other address of the scheme fails. The engine reads
// "ostrel-preview:message/7/part/0" inside a page of the same scheme as relative to the page's
// folder ("ostrel-preview:message/message/7/part/0"), so a part is known by the end of its path:
// the page number and the position.
class TPreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void SetPage(const QUrl& url, QByteArray bytes, quint64 pageNumber, QList<TPreviewResource> resources) {
    FUrl = url;
    FBytes = std::move(bytes);
    FPageNumber = pageNumber;
    FResources = std::move(resources);
    FServed.clear();
  }
  const QByteArray& Bytes() const { return FBytes; }
  const QList<QUrl>& Served() const { return FServed; }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url == FUrl) {
      Reply(job, QByteArrayLiteral("text/html"), FBytes);
      return;
    }
    static const QRegularExpression kPartPath(QStringLiteral("(?:^|/)(\\d+)/part/(\\d+)$"));
    const QRegularExpressionMatch part = kPartPath.match(url.path());
    if (part.hasMatch() && part.captured(1).toULongLong() == FPageNumber) {
      bool number = false;
      const int index = part.captured(2).toInt(&number);
      if (number && index >= 0 && index < FResources.size()) {
        FServed.append(url);
        Reply(job, FResources[index].ContentType, FResources[index].Bytes);
        return;
      }
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }

 private:
  static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& contentType, const QByteArray& bytes) {
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(contentType, buffer);
  }

  QUrl FUrl;
  QByteArray FBytes;
  quint64 FPageNumber = 0;
  QList<TPreviewResource> FResources;
  QList<QUrl> FServed;
};

void RegisterPreviewScheme() {
  QWebEngineUrlScheme scheme(kSchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // A local scheme: what its pages may reach elsewhere is governed by the LocalContentCanAccess...
  // settings, which the preview turns off. Local access is what lets a page load its inline parts
  // from this same scheme (without it they are refused as local resources); file: stays refused
  // by the request gate and those settings.
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString PreparePreviewHtml(QString text) {
  // Only A-Z fold: a lower-cased copy keeps every position of the original.
  QString folded = text;
  for (QChar& c : folded)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  const QString closingTag = QStringLiteral("</html>");
  const qsizetype end = folded.indexOf(closingTag);
  if (end >= 0) text.truncate(end + closingTag.size());
  text.remove(QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge,chrome=1\"/>"), Qt::CaseInsensitive);
  return text;
}

TPreviewPage::TPreviewPage(QWebEngineProfile* profile, IDesktopShell& shell, bool forwardOnly, QObject* parent)
    : QWebEnginePage(profile, parent), FShell(shell), FForwardOnly(forwardOnly) {}

bool TPreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (FForwardOnly) {
    // Created for a clicked link with a target window (scripts are off, so only a click makes one):
    // hand the address on and go away.
    if (MayLeaveByClick(url)) HandOver(url);
    deleteLater();
    return false;
  }
  if (url.scheme() == QLatin1String(kSchemeName) || url == QUrl(QStringLiteral("about:blank"))) return true;
  // A message can ask for addresses by itself (frames, refresh headers, forms); only a person's
  // click may reach the desktop, and only for the browser or the mail program. Any other scheme
  // would start whatever program the desktop has registered for it.
  if (type == NavigationTypeLinkClicked && isMainFrame && MayLeaveByClick(url)) HandOver(url);
  return false;
}

void TPreviewPage::HandOver(const QUrl& url) {
  if (IsMailAddress(url)) {
    FShell.ComposeMail(url);
  } else {
    FShell.OpenUrl(url);
  }
}

QWebEnginePage* TPreviewPage::createWindow(WebWindowType) {
  return new TPreviewPage(profile(), FShell, true, parent());
}

TPreviewView::TPreviewView(IDesktopShell& shell, QWidget* parent)
    : QWebEngineView(parent),
      // Off the record: nothing a message loads is kept on disk.
      FProfile(new QWebEngineProfile(this)),
      FHandler(new TPreviewSchemeHandler(this)),
      FGate(new TPreviewRequestGate(this)),
      FPage(nullptr) {
  FProfile->installUrlSchemeHandler(kSchemeName, FHandler);
  FProfile->setUrlRequestInterceptor(FGate);
  QWebEngineSettings* settings = FProfile->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  // The preview shows no page icon; a message's <link rel=icon> is not fetched for nothing.
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  // The page is local content (its own scheme); a message must not reach the network (tracking
  // pictures tell the sender that and when it was read, and from where) nor local files through
  // it. The request gate refuses the same loads; these settings keep them refused should the gate
  // ever let one through. "Load remote content" opens the first for one page.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // Addresses of schemes the engine does not know (x-custom:, smb: ...) are never handed to the
  // desktop's handlers, whether a person clicked or not.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  FPage = new TPreviewPage(FProfile, shell, false, this);
  setPage(FPage);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) { FLoadedUrl = FPage->url(); });
  ShowBlank();
}

TPreviewView::~TPreviewView() {
  // The page must go before its profile.
  setPage(nullptr);
  delete FPage;
}

void TPreviewView::WriteHTMLToBrowser(const QString& html, bool allowRemote) {
  WriteHTMLToBrowser(html, {}, allowRemote);
}

QString TPreviewView::NextResourcePrefix() const {
  return QStringLiteral("%1:message/%2/part/").arg(QLatin1String(kSchemeName)).arg(FPageNumber + 1);
}

const QList<QUrl>& TPreviewView::ServedResources() const { return FHandler->Served(); }

void TPreviewView::WriteHTMLToBrowser(const QString& html, const QList<TPreviewResource>& resources, bool allowRemote) {
  // A new address per page, so the engine never shows an old page (or an old picture at the same
  // address) from its memory cache.
  const QUrl url(QStringLiteral("%1:message/%2.html").arg(QLatin1String(kSchemeName)).arg(++FPageNumber));
  // The byte-order mark outranks any charset a message's meta element names: the text is UTF-8 now.
  FHandler->SetPage(url, QByteArrayLiteral("\xEF\xBB\xBF") + html.toUtf8(), FPageNumber, resources);
  FGate->SetRemoteAllowed(allowRemote);
  FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, allowRemote);
  FPage->setUrl(url);
}

void TPreviewView::ShowBlank() {
  FGate->SetRemoteAllowed(false);
  FPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  FPage->setUrl(QUrl(QStringLiteral("about:blank")));
}

QByteArray TPreviewView::ServedHtml() const { return FHandler->Bytes(); }

}  // namespace ostrel::app
