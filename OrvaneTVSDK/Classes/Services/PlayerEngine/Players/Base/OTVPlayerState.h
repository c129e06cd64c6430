#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// What a player view reports about its stream; the raw values travel to the host.
enum class OTVPlayerState : std::int64_t {
  unknown = 0,    // no state known; every player view starts here
  buffering = 1,  // waiting for data
  ready = 2,      // the stream can be played
  playing = 3,
  paused = 4,
  stopped = 5,  // playback ended or was stopped
};

/// 0 to 5, in declaration order.
std::int64_t rawValue(OTVPlayerState state);
/// The case with that raw value, or nothing for any integer outside 0...5.
std::optional<OTVPlayerState> fromRawValue(std::int64_t raw, std::type_identity<OTVPlayerState>);
/// The case's name in code ("playing"), for console lines.
std::string_view caseName(OTVPlayerState state);

}  // namespace otv
