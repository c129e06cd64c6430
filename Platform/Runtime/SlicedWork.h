#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::runtime {

/// Work spread over turns of the main loop: a step that does at most a bounded amount (the bound
/// named where the work is made: children, events, messages) and says whether any is left. While
/// some is, the step runs again on a later turn, posted through `RunLoop::main()`, one a turn.
///
/// Main thread only. Order: each step runs in a task of its own, after the tasks posted before
/// it was scheduled; one `SlicedWork` never has more than one step posted. Lifetime: its owner
/// keeps it as a member and its step may capture the owner: once it is cancelled or destroyed,
/// no step of it runs again (a step under way finishes), and a step may destroy it (its owner let
/// go) — it then posts nothing. Work that must go on after its owner is gone (freeing what the
/// owner let go of) goes through `detached`.
class SlicedWork {
 public:
  /// Does at most `bound` units of work; true while some is left.
  using Step = std::function<bool(std::size_t bound)>;

  SlicedWork(std::size_t perTurn, Step step);
  ~SlicedWork();
  SlicedWork(const SlicedWork&) = delete;
  SlicedWork& operator=(const SlicedWork&) = delete;

  /// Runs a step on a later turn (once, however often it is asked before the step runs), then one
  /// a turn while work is left.
  void schedule();
  /// Runs a step now, in the caller's turn, then one a turn from the next while work is left. A
  /// step already posted stays the next one.
  void runNow();
  /// Runs no further step until `schedule` or `runNow` is called again.
  void cancel();
  /// Whether a step is posted.
  bool isScheduled() const;
  /// The bound a step is given.
  std::size_t perTurn() const;

  /// Runs `step` from the next turn, one a turn, until it says nothing is left, whoever started
  /// it: it keeps itself (and what `step` holds) until then.
  static void detached(std::size_t perTurn, Step step);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::runtime
