#pragma once

#include <array>
#include <cstddef>
#include <functional>

#include "Common/RawRepresentable.h"

namespace otv {

/// What can go wrong for the host, told through OTVPlayerPlaybackProtocol::playerDidFail.
enum class OTVPlayerError {
  channelIsOffline,      // the channel has no live and no on-demand stream
  badServerResponse,     // the channel request failed, or the stream could not be played
  noInternetConnection,  // a channel play began while the network was not reachable
};

/// The cases travel as no text: their names are their raw values.
constexpr std::array<EnumCase<OTVPlayerError>, 3> enumCases(OTVPlayerError) {
  return {{
      {OTVPlayerError::channelIsOffline, "channelIsOffline", "channelIsOffline"},
      {OTVPlayerError::badServerResponse, "badServerResponse", "badServerResponse"},
      {OTVPlayerError::noInternetConnection, "noInternetConnection", "noInternetConnection"},
  }};
}

}  // namespace otv

/// Hashable by case: the hash is the case's position (0, 1, 2).
template <>
struct std::hash<otv::OTVPlayerError> {
  std::size_t operator()(otv::OTVPlayerError error) const noexcept { return static_cast<std::size_t>(error); }
};
