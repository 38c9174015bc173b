#pragma once
// Work on a list of units (messages) by several threads, with everything a person sees kept in list
// order: each unit's work runs on a worker, and its result is handed back on the calling thread,
// one unit at a time, in list order, exactly as a single loop would hand them back.
//
//   unit:     0 1 2 3 4 ...      started in list order, at most `window` ahead of the last delivered
//   work:     on N workers       may hold its turn (TOrderedTurn) for a step that must run in list
//                                order, as an export's choice of names does
//   deliver:  0, 1, 2, ...       on the calling thread, in list order
//
// Memory stays bounded: a unit is not started while `window` units before it wait to be delivered,
// so a large unit holds back at most `window` small results, never the whole list.
//
// Stopping: stopRequested (polled before each unit starts) or a deliver that returns false starts no
// further unit; the units already started are finished and delivered, so none is left half done.
// The delivered units are then exactly the first `delivered` of the list.
//
// With one job everything runs on the calling thread (no thread is created): work(i) and
// deliver(i) alternate, as in a plain loop.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::core {

// The number of processors this process may run on (sched_getaffinity), at least 1.
unsigned AvailableCores();

struct TBatchProgress {
  std::size_t total = 0;      // units in the list
  std::size_t started = 0;    // units handed to a worker
  std::size_t delivered = 0;  // units whose results were delivered
};

struct TWorkerOptions {
  // Workers; 0 takes AvailableCores(). Never more are started than there are units.
  unsigned jobs = 1;
  // Units started but not yet delivered, at most; 0 takes 4 per worker.
  std::size_t window = 0;
  // Polled before each unit starts, from any thread (keep it cheap and thread-safe): true starts no
  // further unit.
  std::function<bool()> stopRequested;
  // On the calling thread after each delivery, and about five times a second while it waits.
  std::function<void(const TBatchProgress&)> onProgress;
};

struct TBatchRunStatus {
  std::size_t delivered = 0;  // the first `delivered` units were worked on and delivered
  bool stopped = false;       // stopRequested or a deliver returning false ended the run early
};

// A unit's place in list order, handed to its work. The turn of unit i comes once every unit
// before it has passed its turn; a unit passes it with Pass() or, at the latest, when its work
// returns (also by an exception), so a unit that needs no ordered step does nothing.
class TOrderedTurn {
 public:
  virtual ~TOrderedTurn() = default;
  // Blocks until every earlier unit has passed its turn.
  virtual void Wait() = 0;
  // Ends the ordered step: the next unit's Wait may return.
  virtual void Pass() = 0;
  // Blocks until every earlier unit has been delivered, so that this unit is the next one deliver
  // waits for and no deliver runs until this work returns: the work may then change what deliver
  // changes. False when the run ended before that (a work raised): the unit will not be delivered.
  virtual bool WaitUntilNextToDeliver() = 0;
};

using TUnitWork = std::function<void(std::size_t index, TOrderedTurn& turn)>;
// Returns false to end the run: no further unit starts; units already started are finished and
// still delivered (their deliver's result no longer matters).
using TUnitDeliver = std::function<bool(std::size_t index)>;

// Runs work(i) for i = 0 .. count-1 on the workers and deliver(i) on the calling thread in list
// order, each deliver after its unit's work. An exception from work or deliver stops the run as a
// stop does (units already started are finished) and is raised again here once every worker has
// ended; after an exception from deliver no further unit is delivered.
TBatchRunStatus RunInOrder(std::size_t count, const TWorkerOptions& options, const TUnitWork& work,
                           const TUnitDeliver& deliver);

// The window RunInOrder uses for these options.
std::size_t WorkerWindow(const TWorkerOptions& options);

// RunInOrder with a result per unit: work(i, turn) returns the unit's result, deliver(i, result)
// receives it. At most WorkerWindow(options) results exist at a time.
template <class TResult, class Work, class Deliver>
TBatchRunStatus RunInOrderWithResults(std::size_t count, const TWorkerOptions& options, Work work, Deliver deliver) {
  const std::size_t window = WorkerWindow(options);
  std::vector<std::optional<TResult>> pending(window);  // unit i uses slot i % window
  return RunInOrder(
      count, options, [&](std::size_t index, TOrderedTurn& turn) { pending[index % window].emplace(work(index, turn)); },
      [&](std::size_t index) {
        std::optional<TResult>& slot = pending[index % window];
        TResult result = std::move(*slot);
        slot.reset();
        return deliver(index, std::move(result));
      });
}

}  // namespace ostrel::core
