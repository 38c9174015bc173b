#pragma once
// Renders print documents to PDF for any thread, several at a time: the web engine works on the
// thread that made the application (the service's thread), and a call from another thread hands
// its document over and waits. Each document gets a page of its own from a pool that is kept for
// the service's life (a page costs a web engine process to start, so a batch starts `pages` of them
// once, not one per message), and a time limit: a document that is not printed within it fails
// with "rendering took longer than N s", its page is dropped and a new one takes its place.
//
// Lifecycle: made and destroyed on the application's thread, which must run its event loop while
// other threads render. Render() called on that thread itself runs the event loop until its
// document is done.

#include <QObject>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/core/paper_size.h"
#include "app/core/print_document.h"

namespace ostrel::pdf {

class TPrintPage;

class TPdfRenderService : public QObject {
  Q_OBJECT

 public:
  TPdfRenderService(unsigned pages, int timeoutSeconds, core::TPaperSize paper, QObject* parent = nullptr);
  ~TPdfRenderService() override;

  // The PDF of `document` (without page numbers). False with the reason in `error` when it cannot be
  // laid out or printed, or takes longer than the limit. Thread-safe.
  bool Render(const core::TPrintDocument& document, std::string& pdf, std::string& error);

 private:
  struct TJob;
  struct TSlot;
  void Enqueue(std::shared_ptr<TJob> job);
  void StartNext();
  void Start(TSlot& slot, std::shared_ptr<TJob> job);
  void Finish(TSlot& slot, bool ok, std::string pdf, std::string error, bool dropPage);

  unsigned FPages;
  int FTimeoutSeconds;
  core::TPaperSize FPaper;
  std::vector<std::unique_ptr<TSlot>> FSlots;
  std::deque<std::shared_ptr<TJob>> FQueue;
};

}  // namespace ostrel::pdf
