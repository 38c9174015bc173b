#pragma once
// An index run on a thread of its own, for the window: it indexes the listed files the first time
// (and again when the list grows) while the window stays responsive, and shows the progress in its
// status bar by polling, from a timer, what Progress() gives. No Qt: the window owns the object,
// polls it and asks its QuickSearch again when Finished() turns true.
//
// Lifecycle: Start() once; Stop() (or the destructor) asks the run to stop after the messages being
// read and waits for the thread. What the run committed stays in the index.

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "index/indexer.h"

namespace ostrel::index {

class BackgroundIndex {
 public:
  BackgroundIndex() = default;
  ~BackgroundIndex() { Stop(); }
  BackgroundIndex(const BackgroundIndex&) = delete;
  BackgroundIndex& operator=(const BackgroundIndex&) = delete;

  // Starts UpdateIndex(indexFolder, inputs) with `jobs` workers. `commitEvery` is kept small by
  // default so that searches see the first messages soon.
  void Start(std::filesystem::path indexFolder, std::vector<std::filesystem::path> inputs, unsigned jobs = 0,
             std::size_t commitEvery = 500);
  void Stop();

  bool Running() const { return FRunning; }
  bool Finished() const { return FFinished; }
  // The latest progress; any thread.
  IndexProgress Progress() const;
  // After Finished(): the summary, or the error that ended the run (rethrown here).
  IndexSummary Summary() const;

 private:
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FFinished{false};
  mutable std::mutex FMutex;
  IndexProgress FProgress;
  IndexSummary FSummary;
  std::exception_ptr FError;
};

}  // namespace ostrel::index
