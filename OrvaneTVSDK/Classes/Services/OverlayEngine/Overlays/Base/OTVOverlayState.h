#pragma once

#include <array>
#include <cstdint>

#include "Common/RawRepresentable.h"

namespace otv {

/// Where an overlay view stands in its life cycle. The raw values are ordered: the view moves
/// forward through them (see OTVOverlayView::validateState).
enum class OTVOverlayState : std::int64_t {
  unknown = 0,  ///< not running: hidden (zero frame, alpha 0); new views and views that have ended
  start = 1,    ///< starting: passed at once while the view sets itself up
  enter = 2,    ///< the enter behaviour runs
  idle = 3,     ///< shown and resting
  click = 4,    ///< a tap is being handled
  exit = 5,     ///< the exit behaviour runs
  ended = 6,    ///< the exit behaviour has finished: passed at once on the way back to `unknown`
};

/// Raw values 0 to 6, in declaration order; case names as in code ("idle"), for log lines.
constexpr std::array<EnumCase<OTVOverlayState, std::int64_t>, 7> enumCases(OTVOverlayState) {
  return {{
      {OTVOverlayState::unknown, 0, "unknown"},
      {OTVOverlayState::start, 1, "start"},
      {OTVOverlayState::enter, 2, "enter"},
      {OTVOverlayState::idle, 3, "idle"},
      {OTVOverlayState::click, 4, "click"},
      {OTVOverlayState::exit, 5, "exit"},
      {OTVOverlayState::ended, 6, "ended"},
  }};
}

}  // namespace otv
