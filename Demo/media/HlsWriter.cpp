#include "HlsWriter.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cmath>
#include <cstring>

namespace demo {

namespace {

// Everything the encoding may take, even on a slow machine.
constexpr GstClockTime kFinishLimit = 300 * GST_SECOND;

// The end of the stream goes past the H.264 encoder. GStreamer 1.22's openh264enc "drains" the
// encoder at the end of the stream by handing the library an empty picture, which the library
// refuses with an error line on stderr ("EncodeFrame(), cmInitParaError") and nothing else: it
// encodes each picture as it comes and keeps none back, so there is nothing to drain. Every
// picture before the end has been encoded and passed on by the time the end reaches the
// encoder's input (the two travel in order through the same thread), so the end is handed on
// from the encoder's output instead.
GstPadProbeReturn endPastEncoder(GstPad* input, GstPadProbeInfo* info, gpointer) {
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) return GST_PAD_PROBE_OK;
  GstElement* encoder = gst_pad_get_parent_element(input);
  GstPad* output = gst_element_get_static_pad(encoder, "src");
  gst_pad_push_event(output, gst_event_new_eos());
  gst_object_unref(output);
  gst_object_unref(encoder);
  return GST_PAD_PROBE_DROP;
}

std::string messageText(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  if (debug) text += std::string(" (") + debug + ")";
  g_clear_error(&error);
  g_free(debug);
  return text;
}

}  // namespace

HlsWriter::HlsWriter(const std::string& folder, int width, int height, int framesPerSecond, double seconds)
    : width_(width), height_(height), framesPerSecond_(framesPerSecond) {
  gst_init(nullptr, nullptr);
  // 48 kHz in buffers of 1024 samples, enough to cover the video.
  const long audioBuffers = std::lround(std::ceil(seconds * 48000 / 1024));
  gchar* description = g_strdup_printf(
      "appsrc name=pictures format=time block=true max-bytes=%d "
      "caps=video/x-raw,format=BGRx,width=%d,height=%d,framerate=%d/1 "
      "! videoconvert ! video/x-raw,format=I420 "
      "! openh264enc name=encoder bitrate=1400000 rate-control=bitrate gop-size=%d ! h264parse ! queue ! hls.video "
      "audiotestsrc wave=pink-noise volume=0.04 num-buffers=%ld samplesperbuffer=1024 "
      "! audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_aac bitrate=64000 ! aacparse ! queue ! hls.audio "
      "hlssink2 name=hls target-duration=2 max-files=0 playlist-length=0 "
      "location=\"%s/segment%%02d.ts\" playlist-location=\"%s/playlist.m3u8\"",
      width * height * 4 * 8, width, height, framesPerSecond, 2 * framesPerSecond, audioBuffers, folder.c_str(),
      folder.c_str());
  GError* error = nullptr;
  pipeline_ = gst_parse_launch(description, &error);
  g_free(description);
  if (!pipeline_ || error) {
    problem_ = std::string("cannot make the encoding pipeline: ") + (error ? error->message : "unknown error") +
               " (GStreamer's openh264enc, avenc_aac and hlssink2 are needed: scripts/setup installs them)";
    g_clear_error(&error);
    return;
  }
  source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "pictures");
  GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline_), "encoder");
  GstPad* encoderInput = gst_element_get_static_pad(encoder, "sink");
  gst_pad_add_probe(encoderInput, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, endPastEncoder, nullptr, nullptr);
  gst_object_unref(encoderInput);
  gst_object_unref(encoder);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    problem_ = "the encoding pipeline does not start";
  }
}

HlsWriter::~HlsWriter() {
  if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
  if (source_) gst_object_unref(source_);
  if (pipeline_) gst_object_unref(pipeline_);
}

bool HlsWriter::failed() {
  if (!problem_.empty()) return true;
  GstBus* bus = gst_element_get_bus(pipeline_);
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (!message) return false;
  problem_ = "encoding failed: " + messageText(message);
  gst_message_unref(message);
  return true;
}

bool HlsWriter::push(const unsigned char* pixels, int stride) {
  if (failed()) return false;
  const gsize rowBytes = static_cast<gsize>(width_) * 4;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, rowBytes * height_, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (int y = 0; y < height_; ++y)
    std::memcpy(map.data + rowBytes * y, pixels + static_cast<gsize>(stride) * y, rowBytes);
  gst_buffer_unmap(buffer, &map);
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frames_, GST_SECOND, framesPerSecond_);
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, framesPerSecond_);
  ++frames_;
  if (gst_app_src_push_buffer(GST_APP_SRC(source_), buffer) != GST_FLOW_OK) {
    if (!failed()) problem_ = "the encoding pipeline stopped taking pictures";
    return false;
  }
  return true;
}

bool HlsWriter::finish() {
  if (failed()) return false;
  gst_app_src_end_of_stream(GST_APP_SRC(source_));
  GstBus* bus = gst_element_get_bus(pipeline_);
  GstMessage* message =
      gst_bus_timed_pop_filtered(bus, kFinishLimit, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  gst_object_unref(bus);
  if (!message) {
    problem_ = "the encoding did not finish in time";
    return false;
  }
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) problem_ = "encoding failed: " + messageText(message);
  gst_message_unref(message);
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  return problem_.empty();
}

}  // namespace demo
