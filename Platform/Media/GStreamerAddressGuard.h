#pragma once

#include <cstddef>

typedef struct _GError GError;
typedef struct _GstElement GstElement;

namespace platform::media {

/// Keeps a playbin pipeline to http and https addresses, whatever the stream's server lists.
///
/// The item's own address is checked before it reaches GStreamer; this covers the addresses
/// the pipeline's elements open later:
/// - a source element the pipeline makes (a segment, an initialisation section) for another
///   address never starts: its state is locked before its parent starts it;
/// - the playlist that enters the HLS demuxer (the item's own, master or media) is read on its
///   way in (a probe on the demuxer's sink pad). One that lists another address (see
///   playlistAddressFault), or that is longer than `kLargestPlaylist`, never ends for the
///   demuxer: its end, and anything past the bound, is held back. The demuxer acts on a playlist
///   only once it has its end, so no variant, rendition or key such a playlist names is fetched.
///   A flush does not start the reading over: what is checked is everything the demuxer may have
///   gathered;
/// - any other adaptive demuxer (DASH, Smooth Streaming) never starts: it fetches documents its
///   manifest names (a DASH clock source, for one) the way described below, and its manifest is
///   not read here.
/// Each way the pipeline's bus carries an error from the element concerned, whose domain
/// `isAddressRefusal` recognises and whose text says why without repeating an address:
/// "refused a stream address: not http or https", "refused a playlist larger than 16 MiB" or
/// "refused an adaptive stream other than HLS".
///
/// What no per-pipeline hook can see: GStreamer's HLS demuxer (`hlsdemux`) fetches variant
/// playlists, rendition playlists, the reloads of a live playlist and keys through a downloader
/// of its own, whose source element has no parent, posts to a private bus and feeds a pad
/// outside the pipeline. A playlist it fetches that way (a variant named by a master playlist, a
/// reload) has an address a checked playlist gave, but is not read here itself: the segments it
/// lists are still refused as sources, while a key it names is fetched as named, whatever its
/// scheme.
///
/// Nothing here changes GStreamer for the rest of the process: only the pipeline's own signal
/// and pads are used. Call before the pipeline leaves the NULL state.
void guardAddresses(GstElement* pipeline);

/// Whether `error`, from the bus of a guarded pipeline, is one of the guard's refusals.
bool isAddressRefusal(const GError* error);

/// The longest playlist the demuxer is given, in bytes.
inline constexpr std::size_t kLargestPlaylist = 16 * 1024 * 1024;

}  // namespace platform::media
