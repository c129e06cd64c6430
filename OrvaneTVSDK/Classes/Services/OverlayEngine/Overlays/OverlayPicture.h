#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/Url.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVOverlayDataHotspot.h"

namespace otv {

/// The picture of an overlay that shows one image over its whole area (image, banner and
/// Twitter-feed overlays): which image it is and the image view that shows it.

/// The `url` of the first image of `hotspot`'s assets, parsed unchanged (no asset host is put in
/// front); none without assets, images, a first image, its url, or when the text is no URL.
/// Later images never count.
std::optional<platform::foundation::Url> firstImageUrl(const OTVOverlayDataHotspot& hotspot);

/// A new image view that stretches its picture (scale to fill) and takes touches, so that a tap
/// on it reaches the overlay's own tap recogniser; it asks the image loader for `url` (none leaves
/// it empty) with no completion, and lies on top of `overlayView`'s subviews.
std::shared_ptr<platform::ui::ImageView> addPictureView(platform::ui::View& overlayView,
                                                        const std::optional<platform::foundation::Url>& url);

/// Fits `pictureView` to `overlayView`'s bounds and lets it follow their size.
void fitPictureView(platform::ui::ImageView& pictureView, const platform::ui::View& overlayView);

}  // namespace otv
