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
/// - an HLS playlist is read as it enters the demuxer (a probe on its sink pad), and one that
///   lists another address (see playlistAddressFault), or that is longer than
///   `kLargestPlaylist`, never reaches it: the demuxer acts on a playlist only once it is whole,
///   so a variant, rendition or key it names is never fetched;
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
/// outside the pipeline. So a playlist the demuxer fetches itself (a variant of a master
/// playlist, a reload) is not read here: the segments it lists are still refused as sources,
/// but a key it names is fetched as named.
///
/// Nothing here changes GStreamer for the rest of the process: only the pipeline's own signal
/// and pads are used.
void guardAddresses(GstElement* pipeline);

/// Whether `error`, from the bus of a guarded pipeline, is one of the guard's refusals.
bool isAddressRefusal(const GError* error);

/// The longest playlist the demuxer is given, in bytes.
inline constexpr std::size_t kLargestPlaylist = 16 * 1024 * 1024;

}  // namespace platform::media
