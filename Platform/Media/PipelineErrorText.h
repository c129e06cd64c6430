#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::media {

/// The most bytes of a pipeline error's words that an item's error carries (then cut at a
/// character boundary and marked as `oneLineText` marks a cut).
inline constexpr std::size_t kPipelineErrorBytes = 300;

/// The words of a GStreamer error's message, as the player's item error carries them to the host:
/// the message's first line, without the debug text an adaptive demuxer joins to an error it
/// passes on from one of its sources ("<message>: <file>(<line>): <function> (): <element
/// path>:"), trailing colons and white space taken off; other control characters escaped and the
/// whole bounded as `foundation::oneLineText` does. "Playback failed" when no words are left. So
/// the host never sees a source path, an element path or a line break.
std::string pipelineErrorText(std::string_view message);

}  // namespace platform::media
