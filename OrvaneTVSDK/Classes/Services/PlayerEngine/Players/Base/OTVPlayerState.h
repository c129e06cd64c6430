#pragma once

#include <array>
#include <cstdint>

#include "Common/RawRepresentable.h"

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

/// Raw values 0 to 5, in declaration order; case names as in code ("playing").
constexpr std::array<EnumCase<OTVPlayerState, std::int64_t>, 6> enumCases(OTVPlayerState) {
  return {{
      {OTVPlayerState::unknown, 0, "unknown"},
      {OTVPlayerState::buffering, 1, "buffering"},
      {OTVPlayerState::ready, 2, "ready"},
      {OTVPlayerState::playing, 3, "playing"},
      {OTVPlayerState::paused, 4, "paused"},
      {OTVPlayerState::stopped, 5, "stopped"},
  }};
}

}  // namespace otv
