#pragma once

#include <optional>
#include <string>

typedef struct _GError GError;
typedef struct _GstElement GstElement;
typedef struct _GstObject GstObject;

namespace platform::media {

/// Keeps a playbin pipeline to the player's own source element (StreamSource.h), which fetches
/// every address of the stream under the SDK's bounds.
///
/// The item's own address is checked, and moved to the stream scheme, before it reaches
/// GStreamer; the playlists the source element reads are checked and rewritten there. This
/// covers what the pipeline's elements open besides:
/// - a source element the pipeline makes (a segment, an initialisation section) for any address
///   not under the stream scheme never starts: its state is locked before its parent starts it;
/// - any adaptive demuxer other than HLS (DASH, Smooth Streaming) never starts: it fetches
///   documents its manifest names (a DASH clock source, for one), and its manifest is not read.
/// Each way the pipeline's bus carries an error from the element concerned, which
/// `addressRefusalText` recognises and whose text says why without repeating an address.
///
/// Nothing here changes GStreamer for the rest of the process: only the pipeline's own signal
/// is used. Call before the pipeline leaves the NULL state.
void guardAddresses(GstElement* pipeline);

/// What the player refuses about a stream.
enum class AddressRefusal {
  address,              ///< "refused a stream address: not http or https"
  largePlaylist,        ///< "refused a playlist larger than 16 MiB"
  manySegments,         ///< "refused a playlist of more than 100000 segments"
  otherAdaptiveStream,  ///< "refused an adaptive stream other than HLS"
  insecureRedirect,     ///< "refused a redirection from https to http"
};

/// The text of `refusal`, as above.
std::string addressRefusalText(AddressRefusal refusal);

/// Posts `refusal` as an error from `source` to the bus `poster` posts to. Any thread.
void postAddressRefusal(GstElement* poster, GstObject* source, AddressRefusal refusal);

/// The text of the refusal `error` carries (one posted by postAddressRefusal), whatever element
/// passed it on and whatever message that element gave it; nothing for any other error.
std::optional<std::string> addressRefusalText(const GError* error);

/// Whether `error` is one of the refusals.
inline bool isAddressRefusal(const GError* error) { return addressRefusalText(error).has_value(); }

}  // namespace platform::media
