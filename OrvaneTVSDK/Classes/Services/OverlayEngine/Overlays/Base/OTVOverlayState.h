#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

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

/// 0 to 6.
std::int64_t rawValue(OTVOverlayState state);
/// The state with this raw value; nothing outside 0 to 6.
std::optional<OTVOverlayState> fromRawValue(std::int64_t value, std::type_identity<OTVOverlayState>);
/// The case's name in code ("unknown", "start", ...), for log lines.
std::string_view caseName(OTVOverlayState state);

}  // namespace otv
