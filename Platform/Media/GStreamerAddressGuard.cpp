#include "Platform/Media/GStreamerAddressGuard.h"

#include <gst/gst.h>

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Net/HttpUrl.h"

namespace platform::media {

namespace {

GQuark refusalQuark() { return g_quark_from_static_string("otv-media-refused-address"); }

// Puts an error from `source` on the bus of `poster`'s pipeline.
void postRefusal(GstElement* poster, GstObject* source, const std::string& text) {
  GError* error = g_error_new_literal(refusalQuark(), 0, text.c_str());
  gst_element_post_message(poster, gst_message_new_error(source, error, nullptr));
  g_error_free(error);
}

// The text of one playlist on its way into the demuxer. The probe runs on the streaming
// thread; buffers and EOS are serialised on the pad, so no lock is needed. A flush clears
// nothing: what is checked is then all the demuxer may have gathered, and perhaps more.
struct PlaylistReading {
  std::string text;
  bool refused = false;

  static void release(gpointer data) { delete static_cast<PlaylistReading*>(data); }

  // Takes in `buffer`; false once the playlist is too long.
  bool take(GstBuffer* buffer) {
    const gsize size = gst_buffer_get_size(buffer);
    if (size > kLargestPlaylist - text.size()) return false;
    const std::size_t start = text.size();
    text.resize(start + size);
    gst_buffer_extract(buffer, 0, text.data() + start, size);
    return true;
  }

  void refuse(GstPad* pad, const std::string& why) {
    refused = true;
    text.clear();
    text.shrink_to_fit();
    GstElement* demuxer = GST_PAD_PARENT(pad);
    if (demuxer != nullptr) postRefusal(demuxer, GST_OBJECT(demuxer), "refused " + why);
  }

  static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto& reading = *static_cast<PlaylistReading*>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) return reading.onBuffer(pad, GST_PAD_PROBE_INFO_BUFFER(info));
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) != 0) {
      GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
      GstPadProbeReturn result = GST_PAD_PROBE_OK;
      for (guint i = 0; i < gst_buffer_list_length(list) && result == GST_PAD_PROBE_OK; ++i)
        result = reading.onBuffer(pad, gst_buffer_list_get(list, i));
      return result;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    return event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_EOS ? reading.onEnd(pad) : GST_PAD_PROBE_OK;
  }

  GstPadProbeReturn onBuffer(GstPad* pad, GstBuffer* buffer) {
    if (refused) return GST_PAD_PROBE_DROP;
    if (take(buffer)) return GST_PAD_PROBE_OK;
    refuse(pad, "a playlist larger than " + std::to_string(kLargestPlaylist / (1024 * 1024)) + " MiB");
    return GST_PAD_PROBE_DROP;
  }

  // The demuxer reads the playlist once its end arrives: a refused one never ends for it.
  GstPadProbeReturn onEnd(GstPad* pad) {
    if (refused) return GST_PAD_PROBE_DROP;
    const std::optional<std::string> fault = playlistAddressFault(text);
    text.clear();
    if (!fault) return GST_PAD_PROBE_OK;
    refuse(pad, "a stream address: " + *fault);
    return GST_PAD_PROBE_DROP;
  }
};

// Whether `element` reads HLS playlists on its "sink" pad (the HLS demuxers).
bool readsHlsPlaylists(GstElement* element) {
  GstPadTemplate* sink = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(element), "sink");
  if (sink == nullptr) return false;
  GstCaps* caps = gst_pad_template_get_caps(sink);
  bool hls = false;
  for (guint i = 0; i < gst_caps_get_size(caps) && !hls; ++i)
    hls = gst_structure_has_name(gst_caps_get_structure(caps, i), "application/x-hls");
  gst_caps_unref(caps);
  return hls;
}

// Whether `element` is an adaptive demuxer (HLS, DASH, Smooth Streaming): one that fetches
// further documents and segments from the addresses its manifest names.
bool isAdaptiveDemuxer(GstElement* element) {
  const gchar* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
  return klass != nullptr && std::string_view(klass).find("Demuxer/Adaptive") != std::string_view::npos;
}

void readPlaylistsOf(GstElement* demuxer) {
  GstPad* sink = gst_element_get_static_pad(demuxer, "sink");
  if (sink == nullptr) return;
  gst_pad_add_probe(sink,
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                 GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &PlaylistReading::onData, new PlaylistReading, &PlaylistReading::release);
  gst_object_unref(sink);
}

// Every element a pipeline's bins add passes here before it starts: the item's own source, the
// demuxer, and the sources the demuxer makes for the addresses a playlist lists (segments,
// initialisation sections), which come from the stream's server. A source for an address other
// than http or https, and an adaptive demuxer whose manifest we do not read, are kept from
// starting (the state is locked before the parent starts the element).
void onElementAdded(GstBin* pipeline, GstBin*, GstElement* element, gpointer) {
  if (readsHlsPlaylists(element)) {
    readPlaylistsOf(element);
    return;
  }
  if (isAdaptiveDemuxer(element)) {
    gst_element_set_locked_state(element, TRUE);
    postRefusal(GST_ELEMENT(pipeline), GST_OBJECT(element), "refused an adaptive stream other than HLS");
    return;
  }
  if (!GST_IS_URI_HANDLER(element) || gst_uri_handler_get_uri_type(GST_URI_HANDLER(element)) != GST_URI_SRC) return;
  gchar* uri = gst_uri_handler_get_uri(GST_URI_HANDLER(element));
  const std::optional<std::string> fault = net::httpUrlFault(uri != nullptr ? uri : "");
  g_free(uri);
  if (!fault) return;
  gst_element_set_locked_state(element, TRUE);
  postRefusal(GST_ELEMENT(pipeline), GST_OBJECT(element), "refused a stream address: " + *fault);
}

}  // namespace

void guardAddresses(GstElement* pipeline) {
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&onElementAdded), nullptr);
}

bool isAddressRefusal(const GError* error) { return error != nullptr && error->domain == refusalQuark(); }

}  // namespace platform::media
