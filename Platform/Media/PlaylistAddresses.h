#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform::media {

/// The most addresses a playlist may list on lines of their own: a media playlist's segments, a
/// master playlist's variants. The demuxer keeps a record of every one while the playlist is in
/// use (a million segments took it to hundreds of MiB); a broadcaster's longest lists (a
/// day-long event of 2 s segments) stay well below.
inline constexpr std::size_t kMostPlaylistSegments = 100000;

/// What keeps a playlist from the demuxer.
enum class PlaylistFault {
  otherScheme,   ///< it lists an address that is neither http nor https
  manySegments,  ///< it lists more than kMostPlaylistSegments addresses on lines of their own
};

/// What keeps an HLS playlist (master or media) from the demuxer: an address it lists that is
/// neither http nor https, or more than kMostPlaylistSegments segments (or variants); the first
/// found. Nothing when every address it lists is http, https or relative, and not too many.
///
/// The addresses are found as GStreamer's HLS demuxer reads them: a line (up to "\n", cut at
/// its first "\r", "#EXTM3U" taken off the first) that does not start with "#" is an address
/// (a variant or a segment), and in a line that does, so is the value of every `URI=`
/// attribute (a key, an initialisation section, a rendition, an I-frame variant), quoted or not;
/// from the attribute's first quote on as well. An address is absolute, and then checked, when
/// it starts with a scheme (a letter, then letters, digits, "+", "-" or "."; then ":"), in any
/// case; a relative one resolves against the playlist's own http or https address. Everything
/// the demuxer would read as an address is covered, and a little more: an attribute named `URI`
/// inside another attribute's value is checked too.
///
/// A segment is a line that lists an address (not empty, not starting with "#"). The reading
/// stops at the first fault.
std::optional<PlaylistFault> playlistFault(std::string_view playlist);

/// The addresses of a stream the player plays, as GStreamer is given them: http and https
/// addresses carried under a scheme of the player's own ("otv+http", "otv+https"), which only
/// the player's bounded source element (StreamSource.h) opens. Relative addresses in a playlist
/// fetched under that scheme resolve to it as well.
inline constexpr std::string_view kStreamSchemePrefix = "otv+";

/// `playlist` with every absolute http or https address it lists (found as playlistFault
/// finds them, at every place the demuxer would read one) moved to the stream scheme, its scheme
/// written in lower case; the rest is kept byte for byte. Nothing when playlistFault finds a
/// fault, or once `stop` is requested (checked at every line and every
/// attribute, so a thread that asks is not kept waiting). Linear in the playlist's size, as is
/// playlistFault.
std::optional<std::string> playlistForStream(std::string_view playlist, const std::stop_token& stop = {});

/// For tests: a function playlistForStream calls first, on its caller's thread, with the stop token
/// it was given; none unless set. A test holds the rewriting there, as a long one would run, to
/// see that a stop reaches it. Set it while no stream is read.
using PlaylistRewriteProbe = void (*)(const std::stop_token& stop);
void setPlaylistRewriteProbe(PlaylistRewriteProbe probe);

/// `url` (an absolute http or https URL, as httpUrlFault accepts) under the stream scheme.
std::string streamAddress(std::string_view url);

/// The http or https URL a stream address carries (the stream scheme's prefix taken off, in any
/// case); nothing when `address` is not under the stream scheme. The URL is not checked further:
/// see httpUrlFault.
std::optional<std::string> httpAddressOf(std::string_view address);

}  // namespace platform::media
