#include "Platform/Media/DecoderThreads.h"

#include <gst/gst.h>

#include <cstring>

namespace platform::media {

namespace {

constexpr int kFewThreads = 2;
constexpr double kOneThreadUpToPixelsPerSecond = 1280.0 * 720.0 * 30.0;
constexpr double kFewThreadsUpToPixelsPerSecond = 1920.0 * 1080.0 * 30.0;
constexpr double kUnknownFramesPerSecond = 60;

// Sets the decoder's thread count from each new stream format, before the decoder opens libav
// for it.
GstPadProbeReturn onSinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  const GstStructure* format =
      caps != nullptr && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
  gint width = 0;
  gint height = 0;
  if (format == nullptr || !gst_structure_get_int(format, "width", &width) ||
      !gst_structure_get_int(format, "height", &height)) {
    return GST_PAD_PROBE_OK;
  }
  gint frames = 0;
  gint seconds = 1;
  if (!gst_structure_get_fraction(format, "framerate", &frames, &seconds) || seconds <= 0) frames = 0;
  const double framesPerSecond = frames > 0 ? static_cast<double>(frames) / seconds : 0;
  if (GstElement* decoder = gst_pad_get_parent_element(pad)) {
    g_object_set(decoder, "max-threads", decoderThreadsFor(width, height, framesPerSecond), nullptr);
    gst_object_unref(decoder);
  }
  return GST_PAD_PROBE_OK;
}

bool isLibavVideoDecoder(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr) return false;
  const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
  GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
  return klass != nullptr && name != nullptr && std::strncmp(name, "avdec_", 6) == 0 &&
         std::strstr(klass, "Video") != nullptr && threads != nullptr && G_PARAM_SPEC_VALUE_TYPE(threads) == G_TYPE_INT;
}

void onElementSetup(GstElement*, GstElement* element, gpointer) {
  if (!isLibavVideoDecoder(element)) return;
  GstPad* sink = gst_element_get_static_pad(element, "sink");
  if (sink == nullptr) return;
  gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &onSinkEvent, nullptr, nullptr);
  gst_object_unref(sink);
}

}  // namespace

int decoderThreadsFor(int width, int height, double framesPerSecond) {
  if (width <= 0 || height <= 0) return 0;
  const double rate = framesPerSecond > 0 ? framesPerSecond : kUnknownFramesPerSecond;
  const double pixelsPerSecond = static_cast<double>(width) * static_cast<double>(height) * rate;
  if (pixelsPerSecond <= kOneThreadUpToPixelsPerSecond) return 1;
  return pixelsPerSecond <= kFewThreadsUpToPixelsPerSecond ? kFewThreads : 0;
}

void limitDecoderThreads(GstElement* pipeline) {
  if (pipeline == nullptr) return;
  g_signal_connect(pipeline, "element-setup", G_CALLBACK(&onElementSetup), nullptr);
}

}  // namespace platform::media
