#pragma once
// A web page that shows one print document and nothing else. Its profile is off the record and
// serves the document and its resources under the "ostrel-print" scheme; every other request
// (http, https, file, ...) is refused before it is made, data: addresses aside. Scripts, plugins
// and error pages are off.
//
// Lifecycle: make the application (after RegisterPrintScheme()), then a TPrintPage; Load() a
// document and print or render the page; a later Load() replaces the document.

#include <QObject>
#include <memory>

#include "app/core/print_document.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace ostrel::pdf {

// Registers the "ostrel-print" scheme with the web engine. Must run before the QGuiApplication (or
// QApplication) is created; a second call does nothing.
void RegisterPrintScheme();

class TPrintPage : public QObject {
  Q_OBJECT

 public:
  explicit TPrintPage(QObject* parent = nullptr);
  ~TPrintPage() override;

  // Loads `document` and waits (running the event loop) until the page has loaded, `seconds` at most.
  // False when it did not load.
  bool Load(core::TPrintDocument document, int seconds = 60);
  // Starts loading `document` and returns; the page's loadFinished signal tells when it is done.
  void StartLoad(core::TPrintDocument document);

  QWebEnginePage* Page() const { return FPage; }
  // The addresses the page asked for and was refused, in order (for tests and diagnostics).
  const QStringList& RefusedRequests() const;

 private:
  class TSchemeHandler;
  class TRequestGuard;
  std::unique_ptr<TSchemeHandler> FHandler;
  std::unique_ptr<TRequestGuard> FGuard;
  QWebEngineProfile* FProfile = nullptr;
  QWebEnginePage* FPage = nullptr;
};

}  // namespace ostrel::pdf
