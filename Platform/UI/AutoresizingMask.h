#pragma once

#include <cstdint>

namespace platform::ui {

/// Which parts of a view stretch when its superview's bounds size changes. Along each axis the
/// change is shared by the flexible parts (left margin, width, right margin; top margin,
/// height, bottom margin) in proportion to their sizes before the change; when those sizes add
/// up to zero, the flexible parts share it equally. With no flexible part along an axis, the
/// view keeps its place and size on that axis.
enum class AutoresizingMask : std::uint8_t {
  none = 0,
  flexibleLeftMargin = 1 << 0,
  flexibleWidth = 1 << 1,
  flexibleRightMargin = 1 << 2,
  flexibleTopMargin = 1 << 3,
  flexibleHeight = 1 << 4,
  flexibleBottomMargin = 1 << 5,
};

constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) {
  return static_cast<AutoresizingMask>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

constexpr AutoresizingMask operator&(AutoresizingMask a, AutoresizingMask b) {
  return static_cast<AutoresizingMask>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}

/// True when every flag of `flags` is set in `mask`.
constexpr bool contains(AutoresizingMask mask, AutoresizingMask flags) { return (mask & flags) == flags; }

}  // namespace platform::ui
