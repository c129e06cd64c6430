#include "Platform/Media/GStreamerAddressGuard.h"

#include <gst/gst.h>

#include <string_view>

#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Media/StreamSource.h"
#include "Platform/Net/HttpUrl.h"

namespace platform::media {

namespace {

GQuark refusalQuark() { return g_quark_from_static_string("otv-media-refused-address"); }

}  // namespace

std::string addressRefusalText(AddressRefusal refusal) {
  switch (refusal) {
    case AddressRefusal::address:
      return "refused a stream address: not http or https";
    case AddressRefusal::largePlaylist:
      return "refused a playlist larger than " + std::to_string(kLargestPlaylist / (1024 * 1024)) + " MiB";
    case AddressRefusal::manySegments:
      return "refused a playlist of more than " + std::to_string(kMostPlaylistSegments) + " segments";
    case AddressRefusal::otherAdaptiveStream:
      return "refused an adaptive stream other than HLS";
    case AddressRefusal::insecureRedirect:
      return "refused a redirection from https to http";
  }
  return "refused a stream";
}

namespace {

// Whether `element` is an adaptive demuxer (HLS, DASH, Smooth Streaming): one that fetches
// further documents and segments from the addresses its manifest names.
bool isAdaptiveDemuxer(GstElement* element) {
  const gchar* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
  return klass != nullptr && std::string_view(klass).find("Demuxer/Adaptive") != std::string_view::npos;
}

// Whether `element` is an HLS demuxer: one that reads HLS playlists on its "sink" pad.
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

// Whether a source for `uri` is one of the stream's: under the stream scheme, for an http or
// https address with a host.
bool isStreamAddress(const gchar* uri) {
  const std::optional<std::string> url = httpAddressOf(uri != nullptr ? uri : "");
  return url && !net::httpUrlFault(*url);
}

// Every element a pipeline's bins add passes here before it starts: the item's own source, the
// demuxer, and the sources the demuxer makes for the addresses a playlist lists (segments,
// initialisation sections). A source for an address not under the stream scheme, and an
// adaptive demuxer whose manifest is not read, are kept from starting (the state is locked
// before the parent starts the element).
void onElementAdded(GstBin* pipeline, GstBin*, GstElement* element, gpointer) {
  if (isAdaptiveDemuxer(element)) {
    if (readsHlsPlaylists(element)) return;
    gst_element_set_locked_state(element, TRUE);
    // Its bin may still start it itself before the item's failure stops the pipeline (on the
    // teardown thread): the manifest never reaches it.
    if (GstPad* sink = gst_element_get_static_pad(element, "sink")) {
      gst_pad_add_probe(
          sink, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
          [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
      gst_object_unref(sink);
    }
    postAddressRefusal(GST_ELEMENT(pipeline), GST_OBJECT(element), AddressRefusal::otherAdaptiveStream);
    return;
  }
  if (!GST_IS_URI_HANDLER(element) || gst_uri_handler_get_uri_type(GST_URI_HANDLER(element)) != GST_URI_SRC) return;
  gchar* uri = gst_uri_handler_get_uri(GST_URI_HANDLER(element));
  const bool allowed = isStreamAddress(uri);
  g_free(uri);
  if (allowed) return;
  gst_element_set_locked_state(element, TRUE);
  postAddressRefusal(GST_ELEMENT(pipeline), GST_OBJECT(element), AddressRefusal::address);
}

}  // namespace

void guardAddresses(GstElement* pipeline) {
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&onElementAdded), nullptr);
}

void postAddressRefusal(GstElement* poster, GstObject* source, AddressRefusal refusal) {
  GError* error = g_error_new_literal(refusalQuark(), static_cast<gint>(refusal), addressRefusalText(refusal).c_str());
  gst_element_post_message(poster, gst_message_new_error(source, error, nullptr));
  g_error_free(error);
}

std::optional<std::string> addressRefusalText(const GError* error) {
  if (error == nullptr || error->domain != refusalQuark()) return std::nullopt;
  switch (static_cast<AddressRefusal>(error->code)) {
    case AddressRefusal::address:
    case AddressRefusal::largePlaylist:
    case AddressRefusal::manySegments:
    case AddressRefusal::otherAdaptiveStream:
    case AddressRefusal::insecureRedirect:
      return addressRefusalText(static_cast<AddressRefusal>(error->code));
  }
  return addressRefusalText(AddressRefusal::address);
}

}  // namespace platform::media
