#include "Platform/Media/PipelinesAtExit.h"

#include <gst/gst.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Media/MediaExit.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::media {

namespace {

struct Listed {
  std::mutex lock;  // the exit may come from another thread than the one that lists
  std::vector<GstElement*> pipelines;
};

Listed& listed() {
  static runtime::NeverDestroyed<Listed> state;
  return *state;
}

// Shared by the thread that exits and the thread that stops: the latter may outlive the wait.
struct Stopping {
  std::mutex lock;
  std::condition_variable done;
  std::size_t left = 0;
};

}  // namespace

void PipelinesAtExit::add(GstElement* pipeline) {
  MediaExit::arm();
  Listed& state = listed();
  std::lock_guard<std::mutex> guard(state.lock);
  state.pipelines.push_back(pipeline);
}

void PipelinesAtExit::remove(GstElement* pipeline) {
  Listed& state = listed();
  std::lock_guard<std::mutex> guard(state.lock);
  state.pipelines.erase(std::remove(state.pipelines.begin(), state.pipelines.end(), pipeline), state.pipelines.end());
}

PipelinesAtExit::Outcome PipelinesAtExit::stopAll(std::chrono::steady_clock::time_point deadline) {
  std::vector<GstElement*> held;
  {
    // Each held here: the player that lists it may let it go meanwhile.
    Listed& state = listed();
    std::lock_guard<std::mutex> guard(state.lock);
    for (GstElement* pipeline : state.pipelines) held.push_back(GST_ELEMENT(gst_object_ref(pipeline)));
  }
  if (held.empty()) return {};
  auto stopping = std::make_shared<Stopping>();
  stopping->left = held.size();
  auto thread = runtime::startWorkerThread("Media pipelines at exit", [stopping, held] {
    for (GstElement* pipeline : held) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      std::lock_guard<std::mutex> guard(stopping->lock);
      --stopping->left;
    }
    stopping->done.notify_all();
  });
  // Refused, the references stay: the process ends at once.
  if (!thread) return {held.size(), true};
  thread->detach();
  std::unique_lock<std::mutex> guard(stopping->lock);
  stopping->done.wait_until(guard, deadline, [&] { return stopping->left == 0; });
  return {stopping->left, false};
}

}  // namespace platform::media
