#include "Platform/Media/MediaFramework.h"

#include <glib.h>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Media/MediaExit.h"
#include "Platform/Media/StreamSource.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::media {

namespace {

struct StartUp {
  bool begun = false;                          // main thread
  std::vector<std::function<void()>> waiting;  // main thread
  std::optional<std::string> error;            // written before `done`
  std::atomic<bool> done{false};
  // The start-up's thread runs (any thread reads it: the exit may come from any).
  std::mutex lock;
  std::condition_variable ended;
  bool threadRuns = false;
};

StartUp& startUp() {
  static runtime::NeverDestroyed<StartUp> state;
  return *state;
}

std::optional<std::string> initialise() {
  GError* failure = nullptr;
  if (gst_init_check(nullptr, nullptr, &failure)) {
    if (registerStreamSource()) return std::nullopt;
    return std::string("GStreamer could not register the player's stream source");
  }
  std::string text = "GStreamer could not be initialised: ";
  text += failure != nullptr ? failure->message : "unknown reason";
  g_clear_error(&failure);
  return text;
}

// Main loop: the callbacks waiting when it runs.
gboolean dispatch(gpointer) {
  std::vector<std::function<void()>> waiting = std::move(startUp().waiting);
  startUp().waiting.clear();
  for (auto& ready : waiting) ready();
  return G_SOURCE_REMOVE;
}

// Any thread.
void dispatchLater() { g_idle_add_full(G_PRIORITY_DEFAULT, &dispatch, nullptr, nullptr); }

void finish(std::optional<std::string> error) {
  startUp().error = std::move(error);
  startUp().done.store(true, std::memory_order_release);
  dispatchLater();
}

}  // namespace

void MediaFramework::start() {
  StartUp& state = startUp();
  if (state.begun) return;
  state.begun = true;
  MediaExit::arm();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.threadRuns = true;
  }
  auto thread = runtime::startWorkerThread("Media framework start-up", [] {
    finish(initialise());
    StartUp& state = startUp();
    std::lock_guard<std::mutex> guard(state.lock);
    state.threadRuns = false;
    state.ended.notify_all();
  });
  if (thread) {
    thread->detach();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.threadRuns = false;
  }
  finish(initialise());
}

bool MediaFramework::finishForExit(std::chrono::steady_clock::time_point deadline) {
  StartUp& state = startUp();
  std::unique_lock<std::mutex> guard(state.lock);
  return state.ended.wait_until(guard, deadline, [&] { return !state.threadRuns; });
}

bool MediaFramework::isReady() { return startUp().done.load(std::memory_order_acquire); }

const std::optional<std::string>& MediaFramework::error() { return startUp().error; }

void MediaFramework::whenReady(std::function<void()> ready) {
  start();
  startUp().waiting.push_back(std::move(ready));
  if (isReady()) dispatchLater();
}

}  // namespace platform::media
