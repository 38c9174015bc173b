#include "app/window/list_loader.h"

#include <QMetaObject>
#include <chrono>
#include <filesystem>
#include <functional>

#include "app/core/archive_messages.h"
#include "app/core/file_scan.h"

namespace ostrel::app {

namespace {

using Clock = std::chrono::steady_clock;

// A batch goes to the window when it holds this many entries or is this old, whichever is first:
// small enough that handling one never holds the window up, large enough to keep the queue short.
constexpr std::size_t kBatchEntries = 200;
constexpr auto kBatchAge = std::chrono::milliseconds(40);
// An indexed archive's messages go to the window in batches of this many.
constexpr std::size_t kArchiveBatchEntries = 2000;
// The status bar hears of an archive's indexing at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

QString IndexingText(const std::filesystem::path& file, std::uint64_t done, std::uint64_t total) {
  const QString name = QString::fromStdString(file.filename().string());
  if (total == 0) return QStringLiteral("Indexing %1: %2 messages").arg(name).arg(done);
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  return QStringLiteral("Indexing %1: %2 of %3 MB").arg(name).arg(done / kMegabyte).arg((total + kMegabyte - 1) / kMegabyte);
}

}  // namespace

TListLoader::TListLoader(QObject* parent) : QObject(parent) {
  qRegisterMetaType<QList<ostrel::app::TRowFields>>();
  FFieldsThread = std::thread([this] { FieldsLoop(); });
}

TListLoader::~TListLoader() {
  FCancelScan = true;
  JoinScan();
  {
    std::lock_guard lock(FMutex);
    FStop = true;
    FPending.clear();
  }
  FWake.notify_all();
  FFieldsThread.join();
}

void TListLoader::JoinScan() {
  if (FScanThread.joinable()) FScanThread.join();
}

void TListLoader::Scan(const QStringList& paths) {
  if (FScanning) CancelScan();
  JoinScan();
  FCancelScan = false;
  FScanning = true;
  const quint64 generation = ++FScanGeneration;
  FScanThread = std::thread([this, paths, generation] {
    // Runs `call` on the window's thread unless the scan was cancelled or replaced meanwhile.
    const auto post = [this, generation](std::function<void()> call) {
      QMetaObject::invokeMethod(this, [this, generation, call = std::move(call)] {
        if (generation == FScanGeneration) call();
      }, Qt::QueuedConnection);
    };
    TMessageRefs batch;
    auto batchStart = Clock::now();
    const auto send = [&] {
      if (!batch.empty()) post([this, messages = std::move(batch)] { emit MessagesFound(messages); });
      batch.clear();
      batchStart = Clock::now();
    };
    const auto indexArchive = [&](const std::filesystem::path& file) {
      auto lastReport = Clock::now() - kProgressInterval;
      TMessageRefs messages;
      try {
        messages = core::MessagesInFile(file, [&](std::uint64_t done, std::uint64_t total) {
          if (FCancelScan) return false;
          const auto now = Clock::now();
          if (now - lastReport >= kProgressInterval) {
            lastReport = now;
            post([this, text = IndexingText(file, done, total)] { emit Progress(text); });
          }
          return true;
        });
      } catch (const std::exception& error) {
        // A cancelled indexing is no failure of the file.
        if (!FCancelScan) post([this, text = QString::fromUtf8(error.what())] { emit ArchiveFailed(text); });
      }
      post([this] { emit Progress(QString()); });
      for (std::size_t first = 0; first < messages.size() && !FCancelScan; first += kArchiveBatchEntries) {
        const std::size_t last = std::min(messages.size(), first + kArchiveBatchEntries);
        post([this, slice = TMessageRefs(messages.begin() + std::ptrdiff_t(first), messages.begin() + std::ptrdiff_t(last))] {
          emit MessagesFound(slice);
        });
      }
    };
    // A file of a scan or of the list given: a message file is one row, an archive one per message.
    const auto take = [&](const std::filesystem::path& file) {
      if (FCancelScan) return false;
      if (core::ArchiveKindOf(file) == core::TArchiveKind::None) {
        batch.push_back(core::TMessageRef{file, {}});
        if (batch.size() >= kBatchEntries || Clock::now() - batchStart >= kBatchAge) send();
        return true;
      }
      send();
      indexArchive(file);
      return !FCancelScan;
    };
    bool completed = true;
    for (const QString& path : paths) {
      const std::filesystem::path entry = path.toStdString();
      std::error_code error;
      completed = std::filesystem::is_directory(entry, error) ? core::ScanFolderInNameOrder(entry, take) : take(entry);
      if (!completed) break;
    }
    send();
    post([this, cancelled = !completed] {
      FScanning = false;
      emit ScanFinished(cancelled);
    });
  });
}

void TListLoader::CancelScan() {
  if (!FScanning) return;
  FCancelScan = true;
  JoinScan();
  // Batches already on their way are dropped: their generation is over when they arrive.
  ++FScanGeneration;
  FScanning = false;
  emit ScanFinished(true);
}

void TListLoader::ReadFields(quint64 rowId, const core::TMessageRef& message) {
  {
    std::lock_guard lock(FMutex);
    FPending.emplace_back(rowId, message);
  }
  FWake.notify_one();
}

void TListLoader::ForgetPendingFields() {
  std::lock_guard lock(FMutex);
  FPending.clear();
}

void TListLoader::FieldsLoop() {
  QList<TRowFields> batch;
  auto batchStart = Clock::now();
  const auto send = [this, &batch, &batchStart] {
    if (!batch.isEmpty())
      QMetaObject::invokeMethod(this, [this, rows = batch] { emit FieldsRead(rows); }, Qt::QueuedConnection);
    batch.clear();
    batchStart = Clock::now();
  };
  for (;;) {
    std::pair<quint64, core::TMessageRef> job;
    {
      std::unique_lock lock(FMutex);
      if (FPending.empty()) {
        lock.unlock();
        send();
        lock.lock();
        FWake.wait(lock, [this] { return FStop || !FPending.empty(); });
      }
      if (FStop) return;
      job = std::move(FPending.front());
      FPending.pop_front();
    }
    batch.append({job.first, core::ReadListFields(job.second)});
    if (std::size_t(batch.size()) >= kBatchEntries || Clock::now() - batchStart >= kBatchAge) send();
  }
}

}  // namespace ostrel::app
