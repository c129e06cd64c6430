#include "Platform/Media/PipelineTeardown.h"

#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Media/MediaExit.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::media {

namespace {

constexpr int kWorkerNice = 10;

void stopAndUnref(GstElement* pipeline) {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

struct Teardown {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<GstElement*> waiting;
  bool running = false;  // the thread is stopping one it took off `waiting`
  bool exiting = false;  // the process exits: nothing more is handed to the thread
  std::optional<std::thread> thread;
  bool threadRefused = false;
};

Teardown& teardown() {
  static runtime::NeverDestroyed<Teardown> state;
  return *state;
}

void work() {
  // Below the main thread: where the processors are busy, the main loop and the streams that
  // play go first (best effort: a refusal leaves the thread as it is).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  Teardown& state = teardown();
  std::unique_lock<std::mutex> guard(state.lock);
  while (true) {
    state.wake.wait(guard, [&] { return !state.waiting.empty(); });
    GstElement* pipeline = state.waiting.front();
    state.waiting.pop_front();
    state.running = true;
    guard.unlock();
    stopAndUnref(pipeline);
    guard.lock();
    state.running = false;
    if (state.waiting.empty()) state.idle.notify_all();
  }
}

// Main thread: the thread, started with the first pipeline handed over; false when refused.
bool ensureThread(Teardown& state) {
  if (state.thread) return true;
  if (state.threadRefused) return false;
  state.thread = runtime::startWorkerThread("Media pipeline teardown", &work);
  if (!state.thread) {
    state.threadRefused = true;
    return false;
  }
  state.thread->detach();
  return true;
}

}  // namespace

void PipelineTeardown::stopAndRelease(GstElement* pipeline) {
  if (pipeline == nullptr) return;
  MediaExit::arm();
  Teardown& state = teardown();
  if (ensureThread(state)) {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.exiting && state.waiting.size() < std::size_t(kMostWaiting)) {
      state.waiting.push_back(pipeline);
      state.wake.notify_one();
      return;
    }
  }
  stopAndUnref(pipeline);
}

bool PipelineTeardown::waitUntilIdle(double seconds) {
  Teardown& state = teardown();
  std::unique_lock<std::mutex> guard(state.lock);
  return state.idle.wait_for(guard, std::chrono::duration<double>(seconds),
                             [&] { return state.waiting.empty() && !state.running; });
}

std::size_t PipelineTeardown::finishForExit(std::chrono::steady_clock::time_point deadline) {
  Teardown& state = teardown();
  std::unique_lock<std::mutex> guard(state.lock);
  state.exiting = true;
  state.idle.wait_until(guard, deadline, [&] { return state.waiting.empty() && !state.running; });
  return state.waiting.size() + (state.running ? 1 : 0);
}

}  // namespace platform::media
