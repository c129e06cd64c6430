#include "Services/OverlayEngine/Overlays/OverlayPicture.h"

#include "Platform/Net/ImageLoader.h"
#include "Platform/UI/AutoresizingMask.h"

namespace otv {

using platform::ui::AutoresizingMask;

std::optional<platform::foundation::Url> firstImageUrl(const OTVOverlayDataHotspot& hotspot) {
  if (!hotspot.assets || !hotspot.assets->images || hotspot.assets->images->empty()) return std::nullopt;
  const auto& url = hotspot.assets->images->front().url;
  if (!url) return std::nullopt;
  return platform::foundation::Url::parse(*url);
}

std::shared_ptr<platform::ui::ImageView> addPictureView(platform::ui::View& overlayView,
                                                        const std::optional<platform::foundation::Url>& url) {
  auto pictureView = std::make_shared<platform::ui::ImageView>();
  pictureView->setContentMode(platform::ui::ViewContentMode::scaleToFill);
  pictureView->setUserInteractionEnabled(true);
  platform::net::ImageLoader::shared().setImage(pictureView, url);
  overlayView.addSubview(pictureView);
  return pictureView;
}

void fitPictureView(platform::ui::ImageView& pictureView, const platform::ui::View& overlayView) {
  pictureView.setAutoresizingMask(AutoresizingMask::none);
  pictureView.setFrame(overlayView.bounds());
  pictureView.setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
}

}  // namespace otv
