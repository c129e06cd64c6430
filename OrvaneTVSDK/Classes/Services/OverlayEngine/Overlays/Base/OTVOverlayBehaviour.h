#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

/// What an overlay view does when it enters, exits or is tapped, as the overlay record names it
/// (the raw values). The first three run no animation; the others name an animation of
/// OTVOverlayView (fades, grow and shrink, slides, wobbles, zoom-outs).
enum class OTVOverlayBehaviour {
  none,
  openUrl,
  openUrlAndExit,
  fadeIn,
  fadeOut,
  grow,
  shrink,
  slideFromTop,
  slideFromRight,
  slideFromBottom,
  slideFromLeft,
  slideOutTop,
  slideOutRight,
  slideOutBottom,
  slideOutLeft,
  slideFromTopWobble,
  slideFromRightWobble,
  slideFromBottomWobble,
  slideFromLeftWobble,
  specificAnimationH2HEnterDefault,
  specificAnimationH2HExitDefault,
  zoomOutUp,
  zoomOutRight,
  zoomOutDown,
  zoomOutLeft,
};

/// "none", "open_url", "open_url_exit", "fade_in", ..., "zoom_out_left".
std::string_view rawValue(OTVOverlayBehaviour behaviour);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVOverlayBehaviour> fromRawValue(std::string_view text, std::type_identity<OTVOverlayBehaviour>);
/// The case's name in code ("fadeIn"), for log lines.
std::string_view caseName(OTVOverlayBehaviour behaviour);

/// All 25 cases in declaration order.
const std::array<OTVOverlayBehaviour, 25>& OTVOverlayBehaviourAllBehaviours();

/// False for `none`, `openUrl` and `openUrlAndExit`, which complete at once; true for the
/// behaviours that run an animation.
bool runsAnimation(OTVOverlayBehaviour behaviour);

}  // namespace otv
