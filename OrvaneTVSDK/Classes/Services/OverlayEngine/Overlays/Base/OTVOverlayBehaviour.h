#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Common/RawRepresentable.h"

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

/// Raw values as the overlay record names them ("none", "open_url", "open_url_exit", "fade_in", ...,
/// "zoom_out_left"); case names as in code ("fadeIn"), for log lines.
constexpr std::array<EnumCase<OTVOverlayBehaviour>, 25> enumCases(OTVOverlayBehaviour) {
  return {{
      {OTVOverlayBehaviour::none, "none", "none"},
      {OTVOverlayBehaviour::openUrl, "open_url", "openUrl"},
      {OTVOverlayBehaviour::openUrlAndExit, "open_url_exit", "openUrlAndExit"},
      {OTVOverlayBehaviour::fadeIn, "fade_in", "fadeIn"},
      {OTVOverlayBehaviour::fadeOut, "fade_out", "fadeOut"},
      {OTVOverlayBehaviour::grow, "grow", "grow"},
      {OTVOverlayBehaviour::shrink, "shrink", "shrink"},
      {OTVOverlayBehaviour::slideFromTop, "slide_from_top", "slideFromTop"},
      {OTVOverlayBehaviour::slideFromRight, "slide_from_right", "slideFromRight"},
      {OTVOverlayBehaviour::slideFromBottom, "slide_from_bottom", "slideFromBottom"},
      {OTVOverlayBehaviour::slideFromLeft, "slide_from_left", "slideFromLeft"},
      {OTVOverlayBehaviour::slideOutTop, "slide_out_top", "slideOutTop"},
      {OTVOverlayBehaviour::slideOutRight, "slide_out_right", "slideOutRight"},
      {OTVOverlayBehaviour::slideOutBottom, "slide_out_bottom", "slideOutBottom"},
      {OTVOverlayBehaviour::slideOutLeft, "slide_out_left", "slideOutLeft"},
      {OTVOverlayBehaviour::slideFromTopWobble, "slide_from_top_wobble", "slideFromTopWobble"},
      {OTVOverlayBehaviour::slideFromRightWobble, "slide_from_right_wobble", "slideFromRightWobble"},
      {OTVOverlayBehaviour::slideFromBottomWobble, "slide_from_bottom_wobble", "slideFromBottomWobble"},
      {OTVOverlayBehaviour::slideFromLeftWobble, "slide_from_left_wobble", "slideFromLeftWobble"},
      {OTVOverlayBehaviour::specificAnimationH2HEnterDefault, "specific-animation-h2h_enter_default", "specificAnimationH2HEnterDefault"},
      {OTVOverlayBehaviour::specificAnimationH2HExitDefault, "specific-animation-h2h_exit_default", "specificAnimationH2HExitDefault"},
      {OTVOverlayBehaviour::zoomOutUp, "zoom_out_up", "zoomOutUp"},
      {OTVOverlayBehaviour::zoomOutRight, "zoom_out_right", "zoomOutRight"},
      {OTVOverlayBehaviour::zoomOutDown, "zoom_out_down", "zoomOutDown"},
      {OTVOverlayBehaviour::zoomOutLeft, "zoom_out_left", "zoomOutLeft"},
  }};
}

/// All 25 cases in declaration order.
const std::array<OTVOverlayBehaviour, 25>& OTVOverlayBehaviourAllBehaviours();

/// False for `none`, `openUrl` and `openUrlAndExit`, which complete at once; true for the
/// behaviours that run an animation.
bool runsAnimation(OTVOverlayBehaviour behaviour);

}  // namespace otv
