/*
 * Runs UpdateIndex on a worker thread and hands its progress and outcome to polling callers. The
 * results cross threads under FMutex; the stop request and the state flags are atomics.
 */
#include "index/background_index.h"

namespace ostrel::index {

void BackgroundIndex::Start(std::filesystem::path indexFolder, std::vector<std::filesystem::path> inputs, unsigned jobs,
                            std::size_t commitEvery) {
  // The join comes first: assigning over a joinable thread would end the process, and clearing
  // FStop earlier could hide the request from the old run.
  Stop();
  FStop = false;
  FFinished = false;
  FRunning = true;
  FThread = std::thread([this, indexFolder = std::move(indexFolder), inputs = std::move(inputs), jobs, commitEvery] {
    IndexOptions options;
    options.jobs = jobs;
    options.commitEvery = commitEvery;
    options.stopRequested = [this] { return FStop.load(); };
    options.onProgress = [this](const IndexProgress& progress) {
      std::lock_guard lock(FMutex);
      FProgress = progress;
    };
    IndexSummary summary;
    std::exception_ptr error;
    // An exception leaving the thread's function would end the process, so it is kept for
    // Summary() to rethrow.
    try {
      summary = UpdateIndex(indexFolder, inputs, options);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(FMutex);
      FSummary = summary;
      FError = error;
    }
    FRunning = false;
    FFinished = true;
  });
}

void BackgroundIndex::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

IndexProgress BackgroundIndex::Progress() const {
  std::lock_guard lock(FMutex);
  return FProgress;
}

IndexSummary BackgroundIndex::Summary() const {
  std::lock_guard lock(FMutex);
  if (FError) std::rethrow_exception(FError);
  return FSummary;
}

}  // namespace ostrel::index
