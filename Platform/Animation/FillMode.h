#pragma once

namespace platform::animation {

/// What a keyframe animation shows outside its active time.
enum class FillMode {
  removed,   ///< nothing: after its end the view shows its model value again
  forwards,  ///< after its end it holds its last value, as long as it stays on the view
};

}  // namespace platform::animation
