/*
 * Shows a print document in a web page that is fed from memory. The constructor wires a private
 * profile to two helpers: a scheme handler that answers from the stored document, and a guard that
 * blocks foreign requests and notes their addresses. Loading stores the document in the handler
 * first and then navigates to its fixed address, so the engine's requests come back to the handler
 * and find the new document. The destructor takes this wiring apart again, page first.
 */
#include "app/pdf/print_page.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace ostrel::pdf {

namespace {

constexpr char kScheme[] = "ostrel-print";

// Reads the UTF-16 units as QChar, which has the same size and layout, and copies them, so the
// result outlives `text`.
QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

}  // namespace

void RegisterPrintScheme() {
  // An unknown name gives a default scheme with another name, so the test is true only after an
  // earlier registration.
  if (QWebEngineUrlScheme::schemeByName(kScheme).name() == kScheme) return;
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Serves the loaded document and its resources; anything else under the scheme is not found.
class TPrintPage::TSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  core::TPrintDocument Document;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QString address = job->requestUrl().toString();
    const QString resourcePrefix = ToQString(core::kPrintResourcePrefix);
    QByteArray bytes;
    QByteArray contentType;
    if (address == ToQString(core::kPrintDocumentAddress)) {
      bytes = ToQString(Document.html).toUtf8();
      contentType = "text/html;charset=utf-8";
    } else if (address.startsWith(resourcePrefix)) {
      bool ok = false;
      // What follows the prefix must be a whole number in range: with two resources "0" and "1"
      // are served, while "2", "-1" and "1x" are not found.
      const qsizetype index = address.mid(resourcePrefix.size()).toLongLong(&ok);
      if (!ok || index < 0 || std::size_t(index) >= Document.resources.size()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
      }
      const core::TInlinePart& resource = Document.resources[std::size_t(index)];
      bytes = QByteArray::fromStdString(resource.bytes);
      contentType = ToQString(resource.contentType).toUtf8();
    } else {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The job owns the buffer, so the bytes stay readable for as long as the job exists, after
    // this function has returned.
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes);
    job->reply(contentType, buffer);
  }
};

// Refuses every request but those of the print scheme and data: addresses.
class TPrintPage::TRequestGuard : public QWebEngineUrlRequestInterceptor {
 public:
  QStringList Refused;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    if (scheme == QLatin1String(kScheme) || scheme == QLatin1String("data")) return;
    Refused.append(info.requestUrl().toString());
    info.block(true);
  }
};

TPrintPage::TPrintPage(QObject* parent)
    : QObject(parent), FHandler(std::make_unique<TSchemeHandler>()), FGuard(std::make_unique<TRequestGuard>()) {
  // A profile without a storage name is off the record: nothing is written to disk.
  FProfile = new QWebEngineProfile(this);
  FProfile->installUrlSchemeHandler(kScheme, FHandler.get());
  FProfile->setUrlRequestInterceptor(FGuard.get());
  FPage = new QWebEnginePage(FProfile, this);
  QWebEngineSettings* settings = FPage->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
}

TPrintPage::~TPrintPage() {
  // The page goes before its profile, and both before the handler and guard they point at.
  delete FPage;
  FPage = nullptr;
  FProfile->removeAllUrlSchemeHandlers();
  FProfile->setUrlRequestInterceptor(nullptr);
  delete FProfile;
  FProfile = nullptr;
}

const QStringList& TPrintPage::RefusedRequests() const { return FGuard->Refused; }

void TPrintPage::StartLoad(core::TPrintDocument document) {
  FHandler->Document = std::move(document);
  FPage->load(QUrl(ToQString(core::kPrintDocumentAddress)));
}

bool TPrintPage::Load(core::TPrintDocument document, int seconds) {
  FHandler->Document = std::move(document);
  QEventLoop loop;
  bool loaded = false;
  // Connected before load() so that the signal cannot be missed. The handler writes to locals of
  // this call, so it is disconnected before they go.
  const auto finished = connect(FPage, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
    loaded = ok;
    loop.quit();
  });
  // If this timer ends the loop, `loaded` is still false, so a timeout and a failed load give the
  // same answer.
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  FPage->load(QUrl(ToQString(core::kPrintDocumentAddress)));
  loop.exec();
  disconnect(finished);
  return loaded;
}

}  // namespace ostrel::pdf
