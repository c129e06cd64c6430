#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform::media {

/// Why an HLS playlist (master or media) lists an address that is neither http nor https;
/// nothing when every address it lists is one of them or relative.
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
/// The reason is "not http or https" and does not repeat the address.
std::optional<std::string> playlistAddressFault(std::string_view playlist);

/// The addresses of a stream the player plays, as GStreamer is given them: http and https
/// addresses carried under a scheme of the player's own ("otv+http", "otv+https"), which only
/// the player's bounded source element (StreamSource.h) opens. Relative addresses in a playlist
/// fetched under that scheme resolve to it as well.
inline constexpr std::string_view kStreamSchemePrefix = "otv+";

/// `playlist` with every absolute http or https address it lists (found as playlistAddressFault
/// finds them, at every place the demuxer would read one) moved to the stream scheme, its scheme
/// written in lower case; the rest is kept byte for byte. Nothing when the playlist lists an
/// address of any other scheme, or once `stop` is requested (checked at every line and every
/// attribute, so a thread that asks is not kept waiting). Linear in the playlist's size, as is
/// playlistAddressFault.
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
