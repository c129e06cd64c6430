#include "Services/OverlayEngine/Overlays/Base/OTVOverlayBehaviour.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
using B = OTVOverlayBehaviour;
constexpr platform::foundation::EnumCase<B> kBehaviours[] = {
    {B::none, "none", "none"},
    {B::openUrl, "open_url", "openUrl"},
    {B::openUrlAndExit, "open_url_exit", "openUrlAndExit"},
    {B::fadeIn, "fade_in", "fadeIn"},
    {B::fadeOut, "fade_out", "fadeOut"},
    {B::grow, "grow", "grow"},
    {B::shrink, "shrink", "shrink"},
    {B::slideFromTop, "slide_from_top", "slideFromTop"},
    {B::slideFromRight, "slide_from_right", "slideFromRight"},
    {B::slideFromBottom, "slide_from_bottom", "slideFromBottom"},
    {B::slideFromLeft, "slide_from_left", "slideFromLeft"},
    {B::slideOutTop, "slide_out_top", "slideOutTop"},
    {B::slideOutRight, "slide_out_right", "slideOutRight"},
    {B::slideOutBottom, "slide_out_bottom", "slideOutBottom"},
    {B::slideOutLeft, "slide_out_left", "slideOutLeft"},
    {B::slideFromTopWobble, "slide_from_top_wobble", "slideFromTopWobble"},
    {B::slideFromRightWobble, "slide_from_right_wobble", "slideFromRightWobble"},
    {B::slideFromBottomWobble, "slide_from_bottom_wobble", "slideFromBottomWobble"},
    {B::slideFromLeftWobble, "slide_from_left_wobble", "slideFromLeftWobble"},
    {B::specificAnimationH2HEnterDefault, "specific-animation-h2h_enter_default", "specificAnimationH2HEnterDefault"},
    {B::specificAnimationH2HExitDefault, "specific-animation-h2h_exit_default", "specificAnimationH2HExitDefault"},
    {B::zoomOutUp, "zoom_out_up", "zoomOutUp"},
    {B::zoomOutRight, "zoom_out_right", "zoomOutRight"},
    {B::zoomOutDown, "zoom_out_down", "zoomOutDown"},
    {B::zoomOutLeft, "zoom_out_left", "zoomOutLeft"},
};
}  // namespace

std::string_view rawValue(B behaviour) { return platform::foundation::rawValueOfCase(kBehaviours, behaviour); }
std::optional<B> fromRawValue(std::string_view text, std::type_identity<B>) {
  return platform::foundation::caseWithRawValue(kBehaviours, text);
}
std::string_view caseName(B behaviour) { return platform::foundation::nameOfCase(kBehaviours, behaviour); }

const std::array<B, 25>& OTVOverlayBehaviourAllBehaviours() {
  static const std::array<B, 25> kAll = [] {
    std::array<B, 25> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = kBehaviours[i].value;
    return all;
  }();
  return kAll;
}

bool runsAnimation(B behaviour) {
  return behaviour != B::none && behaviour != B::openUrl && behaviour != B::openUrlAndExit;
}

}  // namespace otv
