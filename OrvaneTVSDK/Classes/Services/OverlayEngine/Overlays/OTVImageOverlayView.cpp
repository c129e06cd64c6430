#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"

#include "Services/OverlayEngine/Overlays/OverlayPicture.h"

namespace otv {

OTVImageOverlayView::OTVImageOverlayView(const OTVOverlay& overlay, const OTVContainer& container)
    : OTVOverlayView(overlay, container) {}

void OTVImageOverlayView::setup(const OTVOverlayDataHotspot& defaultHotspot) {
  OTVOverlayView::setup(defaultHotspot);
  if (!imageView()) setImageView(addPictureView(*this, getImageUrl(defaultHotspot)));
  fitPictureView(*imageView(), *this);
}

void OTVImageOverlayView::updateRect(const platform::ui::Rect& containerBounds) {
  OTVOverlayView::updateRect(containerBounds);
  if (const auto& picture = imageView()) picture->setFrame(bounds());
}

std::optional<platform::foundation::Url> OTVImageOverlayView::getImageUrl(const OTVOverlayDataHotspot& hotspot) const {
  return firstImageUrl(hotspot);
}

}  // namespace otv
