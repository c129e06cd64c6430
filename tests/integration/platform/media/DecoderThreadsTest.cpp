/*
 * Builds a playbin3 on a local test segment with fake sinks for sound and picture. It optionally
 * applies limitDecoderThreads, prerolls to paused, then walks the bin recursively to read the
 * avdec_h264 decoder's `max-threads`. The test expects 1 with the limit and 0 without it.
 */
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Media/DecoderThreads.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"

namespace otvtest {
namespace {

using platform::media::limitDecoderThreads;

// The `max-threads` of the H.264 decoder in a playbin prerolled on the 640x360 test segment, with
// or without the limit; none when it did not preroll.
std::optional<int> prerolledDecoderThreads(bool limited) {
  GstElement* playbin = gst_element_factory_make("playbin3", nullptr);
  GstElement* video = gst_element_factory_make("fakesink", nullptr);
  GstElement* audio = gst_element_factory_make("fakesink", nullptr);
  const std::string uri = "file://" + std::string(OTV_TEST_FIXTURES_DIR) + "/media/hls/segment00.ts";
  g_object_set(playbin, "uri", uri.c_str(), "video-sink", video, "audio-sink", audio, nullptr);
  // Applied before the pipeline leaves its initial state, because the decoder it acts on only
  // appears during preroll.
  if (limited) limitDecoderThreads(playbin);
  std::optional<int> threads;
  gst_element_set_state(playbin, GST_STATE_PAUSED);
  // Waits up to 20 s for preroll; any result other than success leaves `threads` empty.
  if (gst_element_get_state(playbin, nullptr, nullptr, 20 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS) {
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
      auto* element = GST_ELEMENT(g_value_get_object(&item));
      GstElementFactory* factory = gst_element_get_factory(element);
      if (factory != nullptr && std::string(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) == "avdec_h264") {
        gint value = -1;
        g_object_get(element, "max-threads", &value, nullptr);
        // If more than one matching decoder were found, the last one read wins.
        threads = value;
      }
      // The reset lets `item` be reused for the next element; the unset after the loop releases
      // the last one.
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
  }
  // Going to NULL before the unref releases the pipeline's resources; playbin owns the two sinks
  // given to it.
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return threads;
}

TEST(DecoderThreadsTest, APipelinesH264DecoderTakesTheLimitForItsPictureSize) {
  // The test is skipped with the missing element's name rather than failing.
  if (const std::string missing = missingGStreamerElement(); !missing.empty())
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  EXPECT_EQ(prerolledDecoderThreads(true), 1) << "640x360 at a rate the stream does not state";
  EXPECT_EQ(prerolledDecoderThreads(false), 0) << "left alone without the limit";
}

}  // namespace
}  // namespace otvtest
