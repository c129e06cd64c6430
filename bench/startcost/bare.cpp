// The start-cost benchmark's peer: a bare GStreamer program, started afresh for every run. It is
// ready to play once GStreamer is initialised and its playbin3 made (the benchmarks' usual peer,
// see BarePlaybin3.h); then it plays the HLS stream at argv[1] until the first picture reaches its
// appsink. Reports as ChildReport.h says.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdint>

#include "../BarePlaybin3.h"
#include "ChildReport.h"

namespace {

constexpr std::int64_t kFrameTimeoutNs = 30'000'000'000;

// The first picture's time, taken in the streaming thread as the appsink gets it (prerolled or
// played).
std::atomic<std::int64_t> firstPicture{0};

GstFlowReturn onPicture(GstAppSink*, gpointer) {
  std::int64_t none = 0;
  firstPicture.compare_exchange_strong(none, startcost::monotonicNanoseconds());
  return GST_FLOW_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gst_init(nullptr, nullptr);
  GstElement* appsink = nullptr;
  GstElement* playbin = makeBarePlaybin3(argv[1], appsink);
  if (playbin == nullptr) return 1;
  startcost::reportReady();

  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = callbacks.new_sample = &onPicture;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, nullptr, nullptr);
  const std::int64_t deadline = startcost::monotonicNanoseconds() + kFrameTimeoutNs;
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  // The time is taken in the callback: how often this waits does not change it.
  while (firstPicture.load() == 0 && startcost::monotonicNanoseconds() < deadline) g_usleep(1000);
  const std::int64_t at = firstPicture.load();
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  if (at == 0) return 1;
  startcost::reportFrame(at);
  return 0;
}
