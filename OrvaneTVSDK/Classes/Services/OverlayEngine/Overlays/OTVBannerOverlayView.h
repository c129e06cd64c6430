#pragma once

#include <memory>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/Geometry.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"

namespace otv {

/// The view of a banner overlay: an image overlay with a close button that the default hotspot's
/// dismiss settings switch on, size, style and place on the banner's outline (inside it, across
/// it or outside it).
///
/// The close button is made by the first set-up whose dismiss settings are enabled, kept for the
/// life of the view and reused at later starts. It is hidden at every set-up, shown on every entry
/// to `idle`, hidden on every entry to `exit`, and placed again at every set-up and `updateRect`;
/// a tap on it asks for `exit`. A set-up without dismiss settings logs
/// "OTVBannerOverlayView: Can't find dismiss info"; settings with `enable` false make no button.
///
/// Touches: since the button may lie outside the banner, the banner asks its subviews alone (see
/// `hitTest`). Main thread only; create it with std::make_shared.
class OTVBannerOverlayView : public OTVImageOverlayView {
 public:
  /// The button's size without text and with its text "close".
  static constexpr platform::ui::Size buttonSize{16.0, 16.0};
  static constexpr platform::ui::Size buttonWithLabelSize{40.0, 16.0};
  /// The font of the button's text when the library can register it, and the one otherwise.
  static constexpr const char* fontFamily = "Roboto-Regular";
  static constexpr const char* fontFamilyOptional = "Arial";

  /// A hidden view in `unknown` without an image view or a close button.
  OTVBannerOverlayView(const OTVOverlay& overlay, const OTVContainer& container);

  const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
  void setCloseButton(std::shared_ptr<platform::ui::Button> button) { closeButton_ = std::move(button); }

  using OTVImageOverlayView::setup;
  /// The image overlay's set-up; then, with enabled dismiss settings, the close button (made the
  /// first time: black with a white 1-point border and the icon "ic_clear_white", plus the title
  /// "close" in 10-point Roboto, or Arial, for the style `iconWithText`) placed by
  /// `getRectOfCloseButton()`, following the banner's margins, hidden.
  void setup(const OTVOverlayDataHotspot& defaultHotspot) override;
  /// The image overlay's placement, then the close button's frame again.
  void updateRect(const platform::ui::Rect& containerBounds) override;
  /// The base step, then the close button shows.
  void onIdle() override;
  /// The base step (which starts the exit behaviour), then the close button hides.
  void onExit() override;
  /// None when the banner clips to its bounds, is hidden or its alpha is not above 0; else the
  /// first answer of its subviews, front-most first, each asked with the point in its own
  /// coordinates; else none. The banner itself never takes a touch and the point is not tested
  /// against its bounds, so a shown close button takes touches wherever it lies.
  std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;
  /// The close button's action: asks for `exit`.
  virtual void closeButtonTapped();
  /// The close button's frame in the banner's coordinates, from the width W and height H of its
  /// bounds: 16 x 16 (40 x 16 for `iconWithText`) centred on the anchor of `position` (its
  /// corner or edge midpoint), moved by `stradling` half its size inward (`inside`), outward
  /// (`outsideHorizontal`, `outsideVertical`; at a corner, beside the left or right edge or above
  /// or below the banner respectively) or not at all (`default1`, none). Without a position it is
  /// centred on the top-left corner; without a default hotspot or dismiss settings it is (0, 0,
  /// 16, 16). Neither rounded nor clamped.
  virtual platform::ui::Rect getRectOfCloseButton() const;

 private:
  /// The close button as the dismiss settings style it, with its action, on top of the subviews.
  void makeCloseButton(const OTVBannerOverlayDataHotspotDismiss& dismiss);

  std::shared_ptr<platform::ui::Button> closeButton_;
};

}  // namespace otv
