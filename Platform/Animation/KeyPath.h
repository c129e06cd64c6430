#pragma once

#include <array>

#include "Platform/Foundation/RawValue.h"

namespace platform::animation {

/// The view properties a keyframe animation can drive.
enum class KeyPath {
  positionX,  ///< "position.x": the view's centre x in its superview's coordinates
  positionY,  ///< "position.y": the view's centre y in its superview's coordinates
  opacity,    ///< "opacity": the shown alpha
  scaleX,     ///< "transform.scale.x": horizontal scale about the centre
  scaleY,     ///< "transform.scale.y": vertical scale about the centre
};

/// Raw values: the key path texts above (foundation::rawValue, foundation::fromRawValue).
constexpr std::array<foundation::EnumCase<KeyPath>, 5> enumCases(KeyPath) {
  return {{
      {KeyPath::positionX, "position.x", "positionX"},
      {KeyPath::positionY, "position.y", "positionY"},
      {KeyPath::opacity, "opacity", "opacity"},
      {KeyPath::scaleX, "transform.scale.x", "scaleX"},
      {KeyPath::scaleY, "transform.scale.y", "scaleY"},
  }};
}

}  // namespace platform::animation
