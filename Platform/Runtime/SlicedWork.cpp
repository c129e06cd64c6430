#include "Platform/Runtime/SlicedWork.h"

#include <cstdint>
#include <utility>

#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::runtime {

struct SlicedWork::State {
  std::size_t perTurn;
  Step step;
  bool posted = false;
  // Moves on at each cancel (and when its `SlicedWork` goes), so that a step posted before does
  // not run and a step under way posts none.
  std::uint64_t generation = 0;
  bool keepsItself = false;

  static void post(const std::shared_ptr<State>& state) {
    if (state->posted) return;
    state->posted = true;
    const std::uint64_t generation = state->generation;
    if (state->keepsItself) {
      RunLoop::main().post([state, generation] { run(state, generation); });
      return;
    }
    RunLoop::main().post([weak = std::weak_ptr<State>(state), generation] {
      if (auto held = weak.lock()) run(held, generation);
    });
  }

  static void run(const std::shared_ptr<State>& state, std::uint64_t generation) {
    if (generation != state->generation) return;
    state->posted = false;
    runStep(state);
  }

  // `state` is held here: the step, and what it captured, stay while it runs.
  static void runStep(const std::shared_ptr<State>& state) {
    const std::uint64_t generation = state->generation;
    const bool more = state->step(state->perTurn);
    if (more && generation == state->generation) post(state);
  }
};

SlicedWork::SlicedWork(std::size_t perTurn, Step step) : state_(std::make_shared<State>()) {
  state_->perTurn = perTurn;
  state_->step = std::move(step);
}

SlicedWork::~SlicedWork() { ++state_->generation; }

void SlicedWork::schedule() {
  MainThread::check("SlicedWork::schedule");
  State::post(state_);
}

void SlicedWork::runNow() {
  MainThread::check("SlicedWork::runNow");
  State::runStep(std::shared_ptr<State>(state_));
}

void SlicedWork::cancel() {
  ++state_->generation;
  state_->posted = false;
}

bool SlicedWork::isScheduled() const { return state_->posted; }

std::size_t SlicedWork::perTurn() const { return state_->perTurn; }

void SlicedWork::detached(std::size_t perTurn, Step step) {
  MainThread::check("SlicedWork::detached");
  auto state = std::make_shared<State>();
  state->perTurn = perTurn;
  state->step = std::move(step);
  state->keepsItself = true;
  State::post(state);
}

}  // namespace platform::runtime
