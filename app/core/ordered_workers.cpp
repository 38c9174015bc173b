#include "app/core/ordered_workers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace ostrel::core {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// The turn of a unit run on the calling thread with one job: every earlier unit is done already.
class TInlineTurn final : public TOrderedTurn {
 public:
  void Wait() override {}
  void Pass() override {}
  bool WaitUntilNextToDeliver() override { return true; }
};

// The shared state of a run with workers. One mutex guards everything; the work itself and the
// deliveries run outside it.
class TParallelRun {
 public:
  TParallelRun(std::size_t count, const TWorkerOptions& options, const TUnitWork& work)
      : FCount(count), FWindow(WorkerWindow(options)), FWakeBatch(std::max<std::size_t>(1, FWindow / 8)),
        FOptions(options), FWork(work), FDone(FWindow, false),
        FPassed(FWindow, false), FFailed(FWindow, false) {}

  void Worker() {
    std::unique_lock lock(FMutex);
    for (;;) {
      FSpace.wait(lock, [&] { return FStopping || FNextToStart >= FCount || FNextToStart < FDelivered + FWindow; });
      if (FStopping || FNextToStart >= FCount) return;
      if (FOptions.stopRequested && FOptions.stopRequested()) {
        Stop();
        return;
      }
      const std::size_t index = FNextToStart++;
      lock.unlock();
      TUnitTurn turn(*this, index);
      bool failed = false;
      try {
        FWork(index, turn);
      } catch (...) {
        failed = true;
        const std::lock_guard errorLock(FMutex);
        if (!FError) FError = std::current_exception();
        Stop();
      }
      lock.lock();
      turn.PassHoldingLock();
      FDone[index % FWindow] = true;
      FFailed[index % FWindow] = failed;
      ++FFinished;
      // The delivering thread is woken for a batch of finished units rather than for each: it runs
      // beside the workers, and every wake-up takes a processor from one of them.
      if (FFinished - FDelivered >= FWakeBatch || FNextToStart >= FCount || FStopping || failed ||
          FWaitingToBeNext > 0)
        FReady.notify_all();
    }
  }

  // Delivers on the calling thread; returns once every started unit is finished and either
  // delivered or held back by a failure.
  TBatchRunStatus Deliver(const TUnitDeliver& deliver) {
    TBatchRunStatus status;
    std::exception_ptr deliverError;
    std::unique_lock lock(FMutex);
    for (;;) {
      const bool allStartedDelivered = FDelivered == FNextToStart;
      if (FDelivered >= FCount || (FStopping && allStartedDelivered)) break;
      const std::size_t slot = FDelivered % FWindow;
      if (!FDone[slot]) {
        FReady.wait_for(lock, kProgressInterval,
                        [&] { return FDone[slot] || (FStopping && FDelivered == FNextToStart); });
        if (!FDone[slot]) {
          ShowProgress(lock);
          continue;
        }
      }
      if (FFailed[slot]) break;
      // Every finished unit from here on, in list order, is delivered in one go outside the lock.
      const std::size_t first = FDelivered;
      std::size_t end = first;
      while (end < FNextToStart && FDone[end % FWindow] && !FFailed[end % FWindow]) FDone[end++ % FWindow] = false;
      lock.unlock();
      std::size_t next = first;
      for (; next < end; ++next) {
        bool goOn = true;
        try {
          goOn = deliver(next);
        } catch (...) {
          deliverError = std::current_exception();
          break;  // the unit counts as not delivered
        }
        if (!goOn && !status.stopped) {
          status.stopped = true;
          const std::lock_guard stopLock(FMutex);
          Stop();
        }
      }
      lock.lock();
      FDelivered = next;
      if (deliverError) break;
      FSpace.notify_all();
      ShowProgress(lock);
    }
    // A unit whose work raised, or a failed delivery: the units after it are finished but not delivered.
    FDeliveryEnded = true;
    Stop();
    FReady.wait(lock, [&] { return FRunning == 0; });
    if (FDelivered < FCount) status.stopped = true;
    status.delivered = FDelivered;
    lock.unlock();
    if (deliverError) std::rethrow_exception(deliverError);
    return status;
  }

  void WorkerStarted() {
    const std::lock_guard lock(FMutex);
    ++FRunning;
  }

  void WorkerEnded() {
    const std::lock_guard lock(FMutex);
    --FRunning;
    FReady.notify_all();
  }

  std::exception_ptr Error() const { return FError; }

 private:
  class TUnitTurn final : public TOrderedTurn {
   public:
    TUnitTurn(TParallelRun& run, std::size_t index) : FRun(run), FIndex(index) {}
    void Wait() override {
      std::unique_lock lock(FRun.FMutex);
      FRun.FTurn.wait(lock, [&] { return FRun.FNextTurn == FIndex; });
    }
    void Pass() override {
      if (FPassed) return;
      const std::lock_guard lock(FRun.FMutex);
      PassHoldingLock();
    }
    // Pass with FRun.FMutex held.
    void PassHoldingLock() {
      if (FPassed) return;
      FPassed = true;
      FRun.FPassed[FIndex % FRun.FWindow] = true;
      while (FRun.FNextTurn < FRun.FNextToStart && FRun.FPassed[FRun.FNextTurn % FRun.FWindow]) {
        FRun.FPassed[FRun.FNextTurn % FRun.FWindow] = false;
        ++FRun.FNextTurn;
      }
      FRun.FTurn.notify_all();
    }
    bool WaitUntilNextToDeliver() override {
      std::unique_lock lock(FRun.FMutex);
      // While a unit waits here every finished unit wakes the delivering thread, not only a batch.
      ++FRun.FWaitingToBeNext;
      FRun.FReady.notify_all();
      FRun.FSpace.wait(lock, [&] { return FRun.FDelivered >= FIndex || FRun.FDeliveryEnded; });
      --FRun.FWaitingToBeNext;
      return FRun.FDelivered >= FIndex;
    }

   private:
    TParallelRun& FRun;
    std::size_t FIndex;
    bool FPassed = false;
  };

  // With FMutex held.
  void Stop() {
    FStopping = true;
    FSpace.notify_all();
    FReady.notify_all();
  }

  void ShowProgress(std::unique_lock<std::mutex>& lock) {
    if (!FOptions.onProgress) return;
    const TBatchProgress progress{FCount, FNextToStart, FDelivered};
    lock.unlock();
    FOptions.onProgress(progress);
    lock.lock();
  }

  const std::size_t FCount;
  const std::size_t FWindow;
  // Finished units not yet delivered that wake the delivering thread. Workers that wait for space
  // have all of the window finished, which is more, so no one waits for a wake-up that never comes.
  const std::size_t FWakeBatch;
  const TWorkerOptions& FOptions;
  const TUnitWork& FWork;

  std::mutex FMutex;
  std::condition_variable FSpace;  // a unit may start or was delivered, or the run stops
  std::condition_variable FReady;  // a unit finished, or a worker ended
  std::condition_variable FTurn;   // a turn passed
  std::size_t FNextToStart = 0;
  std::size_t FDelivered = 0;
  std::size_t FNextTurn = 0;
  std::size_t FRunning = 0;
  std::size_t FFinished = 0;  // units whose work has returned
  std::size_t FWaitingToBeNext = 0;  // units in WaitUntilNextToDeliver
  std::vector<bool> FDone;    // per slot: the unit's work is finished
  std::vector<bool> FPassed;  // per slot: the unit passed its turn, waiting for earlier ones
  std::vector<bool> FFailed;  // per slot: the unit's work raised
  bool FStopping = false;
  bool FDeliveryEnded = false;  // Deliver has returned or gave up: no further unit is delivered
  std::exception_ptr FError;
};

TBatchRunStatus RunInline(std::size_t count, const TWorkerOptions& options, const TUnitWork& work,
                          const TUnitDeliver& deliver) {
  TBatchRunStatus status;
  TInlineTurn turn;
  for (std::size_t index = 0; index < count; ++index) {
    if (options.stopRequested && options.stopRequested()) {
      status.stopped = true;
      break;
    }
    work(index, turn);
    const bool goOn = deliver(index);
    status.delivered = index + 1;
    if (options.onProgress) options.onProgress(TBatchProgress{count, index + 1, index + 1});
    if (!goOn) {
      status.stopped = true;
      break;
    }
  }
  return status;
}

}  // namespace

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

std::size_t WorkerWindow(const TWorkerOptions& options) {
  const std::size_t jobs = options.jobs == 0 ? AvailableCores() : options.jobs;
  return options.window > 0 ? std::max(options.window, jobs) : 4 * jobs;
}

TBatchRunStatus RunInOrder(std::size_t count, const TWorkerOptions& options, const TUnitWork& work,
                           const TUnitDeliver& deliver) {
  const std::size_t jobs = std::min<std::size_t>(options.jobs == 0 ? AvailableCores() : options.jobs, count);
  if (jobs <= 1) return RunInline(count, options, work, deliver);

  TParallelRun run(count, options, work);
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  for (std::size_t i = 0; i < jobs; ++i) {
    run.WorkerStarted();
    workers.emplace_back([&run] {
      run.Worker();
      run.WorkerEnded();
    });
  }
  TBatchRunStatus status;
  std::exception_ptr deliverError;
  try {
    status = run.Deliver(deliver);
  } catch (...) {
    deliverError = std::current_exception();
  }
  for (auto& worker : workers) worker.join();
  if (run.Error()) std::rethrow_exception(run.Error());
  if (deliverError) std::rethrow_exception(deliverError);
  return status;
}

}  // namespace ostrel::core
