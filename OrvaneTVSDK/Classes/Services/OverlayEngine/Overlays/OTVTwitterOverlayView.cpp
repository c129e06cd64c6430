#include "Services/OverlayEngine/Overlays/OTVTwitterOverlayView.h"

#include "Services/OverlayEngine/Overlays/OverlayPicture.h"

namespace otv {

OTVTwitterOverlayView::OTVTwitterOverlayView(const OTVOverlay& overlay, const OTVContainer& container)
    : OTVOverlayView(overlay, container) {}

void OTVTwitterOverlayView::setup(const OTVOverlayDataHotspot& defaultHotspot) {
  OTVOverlayView::setup(defaultHotspot);
  if (!imageView()) setImageView(addPictureView(*this, getImageUrl(defaultHotspot)));
  fitPictureView(*imageView(), *this);
}

void OTVTwitterOverlayView::updateRect(const platform::ui::Rect& containerBounds) {
  OTVOverlayView::updateRect(containerBounds);
  if (const auto& picture = imageView()) picture->setFrame(bounds());
}

std::optional<platform::foundation::Url> OTVTwitterOverlayView::getImageUrl(const OTVOverlayDataHotspot& hotspot) const {
  return firstImageUrl(hotspot);
}

}  // namespace otv
