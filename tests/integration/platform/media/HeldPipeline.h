#pragma once

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace otvtest {

/// Holds a pipeline's streaming thread inside a pad probe until opened, or (so that a fault shows
/// as a failure and not as a hang) until `limit` has passed: while it is held, bringing the
/// pipeline to NULL cannot finish, as with a decoder busy on a picture on a loaded machine.
class Gate {
 public:
  explicit Gate(std::chrono::milliseconds limit = std::chrono::seconds(10)) : limit_(limit) {}

  void open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Streaming thread.
  void holdUntilOpen() {
    entered_ = true;
    std::unique_lock<std::mutex> guard(lock_);
    opened_.wait_for(guard, limit_, [this] { return open_; });
    released_ = true;
  }
  bool entered() const { return entered_; }
  bool released() const { return released_; }

 private:
  const std::chrono::milliseconds limit_;
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
};

/// A playing `fakesrc ! fakesink`; with a gate, its streaming thread is held in it (without one,
/// it sends a single buffer).
inline GstElement* playingPipeline(Gate* gate) {
  GstElement* pipeline = gst_parse_launch(
      gate != nullptr ? "fakesrc name=source ! fakesink" : "fakesrc num-buffers=1 ! fakesink", nullptr);
  if (pipeline == nullptr) return nullptr;
  if (gate != nullptr) {
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GstPad* pad = gst_element_get_static_pad(source, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer held) {
          static_cast<Gate*>(held)->holdUntilOpen();
          return GST_PAD_PROBE_OK;
        },
        gate, nullptr);
    gst_object_unref(pad);
    gst_object_unref(source);
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  if (gate != nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gate->entered() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pipeline;
}

}  // namespace otvtest
