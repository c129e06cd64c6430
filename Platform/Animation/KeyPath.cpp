#include "Platform/Animation/KeyPath.h"

#include <array>
#include <utility>

namespace platform::animation {

namespace {
constexpr std::array<std::pair<KeyPath, std::string_view>, 5> kNames{{
    {KeyPath::positionX, "position.x"},
    {KeyPath::positionY, "position.y"},
    {KeyPath::opacity, "opacity"},
    {KeyPath::scaleX, "transform.scale.x"},
    {KeyPath::scaleY, "transform.scale.y"},
}};
}  // namespace

std::string rawValue(KeyPath keyPath) {
  for (const auto& [path, name] : kNames) {
    if (path == keyPath) return std::string(name);
  }
  return {};
}

std::optional<KeyPath> keyPathFromRawValue(std::string_view text) {
  for (const auto& [path, name] : kNames) {
    if (name == text) return path;
  }
  return std::nullopt;
}

}  // namespace platform::animation
