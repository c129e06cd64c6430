#include "Platform/Media/PipelineTeardown.h"

#include <glib.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Media/MediaExit.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::media {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorkerNice = 10;
constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLastRetry = std::chrono::seconds(60);

// One pipeline's stop, shared by the teardown thread and the stopping thread; guarded by the
// teardown's lock.
struct Stop {
  explicit Stop(GstElement* stopping) : pipeline(stopping) {}
  GstElement* pipeline;
  Clock::time_point deadline{};  // given up past it
  bool ended = false;
  bool setAside = false;
};

struct Teardown {
  std::mutex lock;
  std::condition_variable wake;  // a pipeline waits, or a stop ended
  std::condition_variable idle;
  std::deque<GstElement*> waiting;
  std::vector<std::shared_ptr<Stop>> stopping;  // the stops under way, not given up
  std::size_t setAside = 0;
  bool exiting = false;        // the process exits: nothing more is handed over
  bool threadStarted = false;  // written by the main thread with the lock, read by it without
  // The main thread's alone: when the teardown thread may be asked for again.
  Clock::time_point nextTry{};
  Clock::duration backoff = kFirstRetry;

  bool isIdle() const { return waiting.empty() && stopping.empty(); }
};

Teardown& teardown() {
  static runtime::NeverDestroyed<Teardown> state;
  return *state;
}

void runBelowMainThread() {
  // Where the processors are busy, the main loop and the streams that play go first (best effort:
  // a refusal leaves the thread as it is).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
}

Clock::duration doubled(Clock::duration backoff) { return std::min<Clock::duration>(backoff * 2, kLastRetry); }

// The console line of a stop given up, written on the main loop (the console is the main thread's).
void tellSetAside(std::size_t count) {
  char text[160];
  std::snprintf(text, sizeof text,
                "PipelineTeardown: set aside a pipeline whose stop did not end within %g s (%zu set aside)",
                PipelineTeardown::kGiveUpSeconds, count);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer line) -> gboolean {
        runtime::Log::line(*static_cast<std::string*>(line));
        return G_SOURCE_REMOVE;
      },
      new std::string(text), [](gpointer line) { delete static_cast<std::string*>(line); });
}

// A stopping thread: the pipeline to NULL, then its last reference.
void stopAndUnref(const std::shared_ptr<Stop>& stop) {
  runBelowMainThread();
  gst_element_set_state(stop->pipeline, GST_STATE_NULL);
  gst_object_unref(stop->pipeline);
  Teardown& state = teardown();
  std::lock_guard<std::mutex> guard(state.lock);
  stop->ended = true;
  if (stop->setAside) --state.setAside;
  state.wake.notify_all();
}

// The teardown thread: the waiting pipelines, in order, each to a stopping thread of its own, at
// most `kMostStopping` at once; a stop not ended by its deadline is given up. With the lock held.
void forgetEndedAndGiveUpOverdue(Teardown& state) {
  const Clock::time_point now = Clock::now();
  std::erase_if(state.stopping, [&](const std::shared_ptr<Stop>& stop) {
    if (stop->ended) return true;
    if (now < stop->deadline) return false;
    stop->setAside = true;
    ++state.setAside;
    tellSetAside(state.setAside);
    return true;
  });
}

void work() {
  runBelowMainThread();
  Teardown& state = teardown();
  Clock::duration backoff = kFirstRetry;
  bool retrying = false;  // a stopping thread was refused: asked for again at `retryAt`
  Clock::time_point retryAt{};
  const auto giveUpAfter =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(PipelineTeardown::kGiveUpSeconds));
  std::unique_lock<std::mutex> guard(state.lock);
  while (true) {
    forgetEndedAndGiveUpOverdue(state);
    if (retrying && Clock::now() >= retryAt) retrying = false;
    while (!retrying && !state.waiting.empty() &&
           state.stopping.size() < std::size_t(PipelineTeardown::kMostStopping)) {
      auto stop = std::make_shared<Stop>(state.waiting.front());
      guard.unlock();
      std::optional<std::thread> thread =
          runtime::startWorkerThread("Media pipeline stop", [stop] { stopAndUnref(stop); });
      guard.lock();
      if (!thread) {
        // The pipeline stays first in line.
        retrying = true;
        retryAt = Clock::now() + backoff;
        backoff = doubled(backoff);
        break;
      }
      backoff = kFirstRetry;
      thread->detach();
      stop->deadline = Clock::now() + giveUpAfter;
      state.waiting.pop_front();
      state.stopping.push_back(std::move(stop));
    }
    if (state.isIdle()) state.idle.notify_all();
    Clock::time_point wakeAt = Clock::time_point::max();
    for (const auto& stop : state.stopping) wakeAt = std::min(wakeAt, stop->deadline);
    if (retrying) wakeAt = std::min(wakeAt, retryAt);
    const auto due = [&] {
      return std::any_of(state.stopping.begin(), state.stopping.end(), [](const auto& stop) { return stop->ended; }) ||
             (!retrying && !state.waiting.empty() &&
              state.stopping.size() < std::size_t(PipelineTeardown::kMostStopping));
    };
    if (wakeAt == Clock::time_point::max()) {
      state.wake.wait(guard, due);
    } else {
      state.wake.wait_until(guard, wakeAt, due);
    }
  }
}

// Main thread, without the lock: starts the teardown thread unless it runs or its backoff has not
// passed.
void ensureThread(Teardown& state) {
  if (state.threadStarted || Clock::now() < state.nextTry) return;
  std::optional<std::thread> thread = runtime::startWorkerThread("Media pipeline teardown", &work);
  if (!thread) {
    state.nextTry = Clock::now() + state.backoff;
    state.backoff = doubled(state.backoff);
    return;
  }
  thread->detach();
  std::lock_guard<std::mutex> guard(state.lock);
  state.threadStarted = true;
}

std::string pipelines(std::size_t count) { return std::to_string(count) + (count == 1 ? " pipeline" : " pipelines"); }

}  // namespace

void PipelineTeardown::stopAndRelease(GstElement* pipeline) {
  if (pipeline == nullptr) return;
  MediaExit::arm();
  Teardown& state = teardown();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // Once the process exits, the pipeline stays as it is: the exit stopped every player's pipeline.
    if (state.exiting) return;
    state.waiting.push_back(pipeline);
    state.wake.notify_one();
  }
  ensureThread(state);
}

std::optional<PipelineTeardown::Refusal> PipelineTeardown::refusal() {
  Teardown& state = teardown();
  bool waiting = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    waiting = !state.waiting.empty();
  }
  if (waiting) ensureThread(state);
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.setAside >= std::size_t(kMostSetAside))
    return Refusal{"no new stream: " + pipelines(state.setAside) + " whose stop never ended are set aside", false};
  if (state.waiting.size() >= std::size_t(kMostWaiting))
    return Refusal{"no new stream: " + pipelines(state.waiting.size()) + " still wait to be stopped", true};
  return std::nullopt;
}

bool PipelineTeardown::waitUntilIdle(double seconds) {
  Teardown& state = teardown();
  std::unique_lock<std::mutex> guard(state.lock);
  return state.idle.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return state.isIdle(); });
}

std::size_t PipelineTeardown::setAside() {
  Teardown& state = teardown();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.setAside;
}

PipelineTeardown::ExitOutcome PipelineTeardown::finishForExit(Clock::time_point deadline) {
  Teardown& state = teardown();
  std::unique_lock<std::mutex> guard(state.lock);
  state.exiting = true;
  // Without the teardown thread (refused), nothing stops the waiting ones: no wait.
  if (!state.threadStarted) return {state.waiting.size(), 0, true};
  state.idle.wait_until(guard, deadline, [&] { return state.isIdle(); });
  return {state.waiting.size() + state.stopping.size(), state.setAside, false};
}

}  // namespace platform::media
