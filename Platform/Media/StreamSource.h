#pragma once

#include <cstddef>

#include "Platform/Media/StreamRefusals.h"

typedef struct _GstElement GstElement;

namespace platform::media {

/// The source element that fetches every byte of the streams the player plays: the item's own
/// address, and the variants, renditions, reloads, keys and segments its playlists name, however
/// GStreamer comes to fetch them (the pipeline's source, the HLS demuxer's segment sources, or the
/// downloader the demuxer keeps outside the pipeline for playlists and keys). It is registered,
/// in this process only, for the stream scheme of PlaylistAddresses.h ("otv+http", "otv+https")
/// and for nothing else, so GStreamer's handling of http and https stays as it was; the player
/// gives GStreamer its items under that scheme.
///
/// Each request (one address, or one byte range of it):
/// - goes only to an http or https address with a host; any other fails it with an address
///   refusal (GStreamerAddressGuard.h), before anything is sent. Redirections are followed here,
///   at most 20, each held to the same rule and refused when it leads from https to plain http
///   (a refusal as well);
/// - looks its host's name up only through the process's HostLookupGate, which answers on the
///   main loop (an address literal needs no lookup): a host the gate refuses fails the request
///   with the gate's words, and the connection connects to the addresses it found;
/// - fails with a resource error when its server sends nothing for `timeout` seconds
///   (kStreamStallSeconds unless set): while connecting, for the answer's headers, or for the
///   next byte of its body, however long the body flows. A body read whole (below) must also have
///   come whole `document-timeout` seconds (kStreamDocumentSeconds) after the request was sent.
///   The time the pipeline holds a segment back (paused, its queues full) does not count;
/// - fails with a resource error on a status other than 200 (206 for a range). A server that
///   answers a range with the whole body (200) is read from the position asked for on, the bytes
///   before it dropped, and the element no longer says it can seek;
/// - reads a playlist, one whose body starts with "#EXTM3U" (after a byte-order mark or white
///   space), whole before it passes any of it on, and at most kLargestPlaylist bytes of it as
///   decoded (a compressed body counts as it inflates): a longer one fails with a refusal. A
///   playlist naming an address other than http or https, or listing more than
///   kMostPlaylistSegments segments (PlaylistAddresses.h), fails with a refusal too; the http
///   and https addresses it names are passed on under the stream scheme, so the demuxer comes
///   back here for them (relative ones resolve to it by themselves). The same whole reading, and
///   the same bound, holds for anything the demuxer's downloader fetches (a key, a playlist that
///   does not start as one): that downloader keeps the whole body in memory;
/// - passes anything else (a segment, an MP4 file) on in pieces of at most 64 KiB as it comes,
///   each only once the last was taken: what is buffered is what the pipeline's queues hold.
///   Seeks in bytes are answered with range requests.
///
/// Threads: GStreamer calls the element on its streaming threads; a request blocks only the
/// thread that fetches (libsoup's synchronous calls on a session of the element's own, which
/// works on any thread), never the main loop. A stop or flush cancels the request under way, and
/// the rewriting of a playlist under way: neither keeps the thread that stops waiting.
/// The URI and what it was redirected to may be asked for on any thread.
///
/// Errors reach the bus of the element's pipeline: refusals in the domain `addressRefusalText`
/// recognises (also from outside the pipeline: StreamRefusals.h), the rest as GStreamer's
/// resource errors. A request that got no response names its cause as the HTTP client does
/// (`transportFailureText`: a refused certificate, a name that does not resolve, the gate's
/// words for a lookup that gave no answer; a lookup still waited for when the element's own limit
/// ends the wait is told as one that gave no answer within that limit).
///
/// Call once GStreamer is initialised; every call after the first returns the first's result.
/// Whether the element is there.
bool registerStreamSource();

/// The element's factory name.
inline constexpr const char* kStreamSourceElement = "otvstreamsrc";

/// The longest playlist the demuxer is given, in bytes, as decoded.
inline constexpr std::size_t kLargestPlaylist = 16 * 1024 * 1024;

/// The longest a request waits for a byte of its server, in seconds, unless the element's
/// `timeout` property says otherwise.
inline constexpr unsigned kStreamStallSeconds = 30;

/// The longest a document read whole takes from its request to its last byte, in seconds, unless
/// the element's `document-timeout` property says otherwise.
inline constexpr unsigned kStreamDocumentSeconds = 30;

/// The element's properties for the two limits (unsigned seconds, 1 to 3600).
inline constexpr const char* kStallTimeoutProperty = "timeout";
inline constexpr const char* kDocumentTimeoutProperty = "document-timeout";

}  // namespace platform::media
