#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::animation {

/// The view properties a keyframe animation can drive.
enum class KeyPath {
  positionX,  ///< "position.x": the view's centre x in its superview's coordinates
  positionY,  ///< "position.y": the view's centre y in its superview's coordinates
  opacity,    ///< "opacity": the shown alpha
  scaleX,     ///< "transform.scale.x": horizontal scale about the centre
  scaleY,     ///< "transform.scale.y": vertical scale about the centre
};

/// "position.x", "position.y", "opacity", "transform.scale.x", "transform.scale.y".
std::string rawValue(KeyPath keyPath);
/// The key path with exactly this text, or none.
std::optional<KeyPath> keyPathFromRawValue(std::string_view text);

}  // namespace platform::animation
