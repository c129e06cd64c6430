#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Url.h"
#include "Platform/UI/ImageView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

namespace otv {

/// The view of an image overlay: the first image of its default hotspot, stretched over the whole
/// overlay. Everything else (life cycle, geometry, taps, behaviours) is the base view's.
///
/// The image view is made by the first set-up (the first start of a view whose record has a
/// default hotspot), loaded once through the image loader, fitted to the bounds at every set-up
/// and every `updateRect`, and kept for the life of the view. Main thread only; create it with
/// std::make_shared.
class OTVImageOverlayView : public OTVOverlayView {
 public:
  /// A hidden view in `unknown` without an image view.
  OTVImageOverlayView(const OTVOverlay& overlay, const OTVContainer& container);

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  void setImageView(std::shared_ptr<platform::ui::ImageView> imageView) { imageView_ = std::move(imageView); }

  using OTVOverlayView::setup;
  /// The base set-up; then, the first time, the image view on top of the subviews, loading
  /// `getImageUrl(defaultHotspot)`; then, every time, the image view fitted to the bounds.
  void setup(const OTVOverlayDataHotspot& defaultHotspot) override;
  /// The base placement, then the image view fitted to the bounds (also while animating).
  void updateRect(const platform::ui::Rect& containerBounds) override;
  /// The first image's address of `hotspot` (see firstImageUrl).
  virtual std::optional<platform::foundation::Url> getImageUrl(const OTVOverlayDataHotspot& hotspot) const;

 private:
  std::shared_ptr<platform::ui::ImageView> imageView_;
};

}  // namespace otv
