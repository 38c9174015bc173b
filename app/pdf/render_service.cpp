/*
 * Prints documents on a pool of web pages, driven from one thread by signals and timers. Render()
 * wraps a document in a job, queues it there and waits; StartNext() pairs queued jobs with free
 * slots, Start() loads the page, and the load signal leads to printing. Success, failure and
 * timeout all end in Finish(), which frees the slot, hands the result to the waiting caller and
 * calls StartNext() again. Slots and queue have no lock, as they are touched on the service's
 * thread only; a job's result has a mutex of its own.
 */
#include "app/pdf/render_service.h"

#include <QEventLoop>
#include <QPageLayout>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/pdf/pdf_renderer.h"
#include "app/pdf/print_page.h"

namespace ostrel::pdf {

// Shared by the waiting caller and the service, so it lives until both are done with it.
struct TPdfRenderService::TJob {
  core::TPrintDocument document;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  bool ok = false;
  std::string pdf;
  std::string error;
  std::function<void()> onFinished;  // on the service's thread, after the result is set
};

// A page and the job it works on. `generation` changes whenever the job ends, so the signals and
// the timer of an ended job (a page that ran out of time may still answer) are ignored.
struct TPdfRenderService::TSlot {
  std::unique_ptr<TPrintPage> page;
  std::shared_ptr<TJob> job;
  QMetaObject::Connection loaded;
  QTimer timer;
  unsigned generation = 0;
  int maxPages = 0;
};

// With zero pages no job would ever leave the queue, so zero counts as one.
TPdfRenderService::TPdfRenderService(unsigned pages, int timeoutSeconds, core::TPaperSize paper, QObject* parent)
    : QObject(parent), FPages(pages == 0 ? 1 : pages), FTimeoutSeconds(timeoutSeconds), FPaper(paper) {}

TPdfRenderService::~TPdfRenderService() {
  // The queue is emptied first, because Finish() calls StartNext(), which would otherwise start
  // waiting jobs during destruction.
  std::deque<std::shared_ptr<TJob>> waiting = std::move(FQueue);
  FQueue.clear();
  for (auto& slot : FSlots) {
    if (slot->job) Finish(*slot, false, {}, "the renderer was stopped", true);
  }
  for (auto& job : waiting) {
    std::lock_guard lock(job->mutex);
    job->finished = true;
    job->error = "the renderer was stopped";
    job->finishedChanged.notify_all();
  }
}

bool TPdfRenderService::Render(const core::TPrintDocument& document, std::string& pdf, std::string& error) {
  auto job = std::make_shared<TJob>();
  job->document = document;
  if (QThread::currentThread() == thread()) {
    QEventLoop loop;
    job->onFinished = [&loop] { loop.quit(); };
    Enqueue(job);
    // Enqueue() may have finished the job already; its quit() came before exec() and had no
    // effect, so the loop would never end.
    if (!job->finished) loop.exec();
  } else {
    QMetaObject::invokeMethod(this, [this, job] { Enqueue(job); }, Qt::QueuedConnection);
    std::unique_lock lock(job->mutex);
    job->finishedChanged.wait(lock, [&] { return job->finished; });
  }
  pdf = std::move(job->pdf);
  error = std::move(job->error);
  return job->ok;
}

void TPdfRenderService::Enqueue(std::shared_ptr<TJob> job) {
  FQueue.push_back(std::move(job));
  StartNext();
}

void TPdfRenderService::StartNext() {
  while (!FQueue.empty()) {
    TSlot* free = nullptr;
    for (auto& slot : FSlots) {
      if (!slot->job) {
        free = slot.get();
        break;
      }
    }
    if (free == nullptr) {
      if (FSlots.size() >= FPages) return;
      FSlots.push_back(std::make_unique<TSlot>());
      free = FSlots.back().get();
      free->timer.setSingleShot(true);
    }
    std::shared_ptr<TJob> job = std::move(FQueue.front());
    FQueue.pop_front();
    Start(*free, std::move(job));
  }
}

void TPdfRenderService::Start(TSlot& slot, std::shared_ptr<TJob> job) {
  if (!slot.page) slot.page = std::make_unique<TPrintPage>();
  slot.job = job;
  // Kept apart because the document is moved into the page below, before printing needs the limit.
  slot.maxPages = job->document.maxPages;
  // A slot's first job runs as generation 1, Finish() makes it 2 and the next job gets 3, so a
  // late answer that carries 1 is dropped.
  const unsigned generation = ++slot.generation;
  TSlot* const at = &slot;
  slot.loaded = connect(slot.page->Page(), &QWebEnginePage::loadFinished, this, [this, at, generation](bool ok) {
    if (generation != at->generation || !at->job) return;
    disconnect(at->loaded);
    if (!ok) {
      Finish(*at, false, {}, "the message could not be laid out for printing", false);
      return;
    }
    at->page->Page()->printToPdf(
        [this, at, generation](const QByteArray& result) {
          if (generation != at->generation || !at->job) return;
          if (result.isEmpty()) Finish(*at, false, {}, "the web engine gave no PDF", true);
          else Finish(*at, true, result.toStdString(), {}, false);
        },
        PrintPageLayout(FPaper), PrintPageRanges(at->maxPages));
  });
  // The timer is reused: without this, each job would add one more timeout handler.
  slot.timer.disconnect();
  connect(&slot.timer, &QTimer::timeout, this, [this, at, generation] {
    if (generation != at->generation || !at->job) return;
    Finish(*at, false, {}, "rendering took longer than " + std::to_string(FTimeoutSeconds) + " s", true);
  });
  slot.timer.start(FTimeoutSeconds * 1000);
  slot.page->StartLoad(std::move(job->document));
}

// `dropPage` is false after a success or a failed load, when the page can take the next job, and
// true after a timeout, an empty PDF or a stop.
void TPdfRenderService::Finish(TSlot& slot, bool ok, std::string pdf, std::string error, bool dropPage) {
  slot.timer.stop();
  disconnect(slot.loaded);
  std::shared_ptr<TJob> job = std::move(slot.job);
  ++slot.generation;
  if (dropPage && slot.page) {
    // The page may still be busy (a layout that ran out of time): it goes once control is back in
    // the event loop, and a new page takes the next job.
    slot.page->Page()->triggerAction(QWebEnginePage::Stop);
    slot.page.release()->deleteLater();
  }
  {
    std::lock_guard lock(job->mutex);
    job->ok = ok;
    job->pdf = std::move(pdf);
    job->error = std::move(error);
    job->finished = true;
    job->finishedChanged.notify_all();
  }
  if (job->onFinished) job->onFinished();
  StartNext();
}

}  // namespace ostrel::pdf
