#include "Platform/Media/MediaFramework.h"

#include <glib.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Media/StreamSource.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::media {

namespace {

struct StartUp {
  bool begun = false;                          // main thread
  std::optional<std::thread> thread;           // main thread (and the exit handler)
  std::vector<std::function<void()>> waiting;  // main thread
  std::optional<std::string> error;            // written before `done`
  std::atomic<bool> done{false};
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

// At exit, before the libraries end: a start-up still loading plugins is waited for.
void awaitStartUp() {
  std::optional<std::thread>& thread = startUp().thread;
  if (thread && thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
}

}  // namespace

void MediaFramework::start() {
  StartUp& state = startUp();
  if (state.begun) return;
  state.begun = true;
  state.thread = runtime::startWorkerThread("Media framework start-up", [] { finish(initialise()); });
  if (state.thread) {
    std::atexit(&awaitStartUp);
  } else {
    finish(initialise());
  }
}

bool MediaFramework::isReady() { return startUp().done.load(std::memory_order_acquire); }

const std::optional<std::string>& MediaFramework::error() { return startUp().error; }

void MediaFramework::whenReady(std::function<void()> ready) {
  start();
  startUp().waiting.push_back(std::move(ready));
  if (isReady()) dispatchLater();
}

}  // namespace platform::media
