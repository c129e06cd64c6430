#pragma once

#include <array>
#include <cstdint>

#include "Common/RawRepresentable.h"

namespace otv {

/// What the state layer shows over the video.
enum class OTVPlayerEngineState : std::int64_t {
  none = 0,              // nothing: the layer is transparent
  loadingIndicator = 1,  // the spinning indicator, centred
  loadingCover = 2,      // the cover picture at a URL, over the whole layer on black
  offlineCover = 3,      // the built-in offline picture, over the whole layer on black
  message = 4,           // a centred text
};

/// Raw values 0 to 4, in declaration order; case names as in code ("offlineCover").
constexpr std::array<EnumCase<OTVPlayerEngineState, std::int64_t>, 5> enumCases(OTVPlayerEngineState) {
  return {{
      {OTVPlayerEngineState::none, 0, "none"},
      {OTVPlayerEngineState::loadingIndicator, 1, "loadingIndicator"},
      {OTVPlayerEngineState::loadingCover, 2, "loadingCover"},
      {OTVPlayerEngineState::offlineCover, 3, "offlineCover"},
      {OTVPlayerEngineState::message, 4, "message"},
  }};
}

}  // namespace otv
