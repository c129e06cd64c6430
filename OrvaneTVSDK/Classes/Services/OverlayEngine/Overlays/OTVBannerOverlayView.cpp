#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"

#include "Extensions/Font+Extensions.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Platform/UI/FontManager.h"
#include "Platform/UI/ImageNamed.h"

namespace otv {

using platform::ui::AutoresizingMask;
using platform::ui::Color;
using platform::ui::Rect;
using Position = OTVBannerOverlayDataHotspotDismissPosition;
using Stradling = OTVBannerOverlayDataHotspotDismissStradling;

OTVBannerOverlayView::OTVBannerOverlayView(const OTVOverlay& overlay, const OTVContainer& container)
    : OTVImageOverlayView(overlay, container) {}

void OTVBannerOverlayView::setup(const OTVOverlayDataHotspot& defaultHotspot) {
  OTVImageOverlayView::setup(defaultHotspot);
  if (!defaultHotspot.dismiss) {
    platform::runtime::Log::line("OTVBannerOverlayView: Can't find dismiss info");
    return;
  }
  if (!defaultHotspot.dismiss->enable) return;
  if (!closeButton()) makeCloseButton(*defaultHotspot.dismiss);
  const auto& button = closeButton();
  button->setAutoresizingMask(AutoresizingMask::none);
  button->setFrame(getRectOfCloseButton());
  button->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                              AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin);
  button->setHidden(true);
}

void OTVBannerOverlayView::makeCloseButton(const OTVBannerOverlayDataHotspotDismiss& dismiss) {
  auto button = std::make_shared<platform::ui::Button>();
  button->setBackgroundColor(Color::black());
  button->setBorderWidth(1.0);
  button->setBorderColor(Color::white());
  button->setImage(platform::ui::imageNamed("ic_clear_white"));
  button->imageView()->setContentMode(platform::ui::ViewContentMode::scaleToFill);
  if (dismiss.style == OTVBannerOverlayDataHotspotDismissStyle::iconWithText) {
    button->setImageEdgeInsets({.top = 0, .left = 0, .bottom = 0, .right = 26});
    const bool loaded = loadFont(fontFamily, platform::foundation::ResourceBundle::library());
    // A font the platform cannot make leaves the label's default font.
    if (auto font = platform::ui::FontManager::shared().font(loaded ? fontFamily : fontFamilyOptional, 10.0)) {
      button->setTitleFont(*font);
    }
    button->setTitleColor(Color::white());
    button->setTitle("close");
    button->setTitleEdgeInsets({.top = 0, .left = -13, .bottom = 0, .right = 0});
  }
  button->addTarget(this, &OTVBannerOverlayView::closeButtonTapped);
  addSubview(button);
  setCloseButton(std::move(button));
}

void OTVBannerOverlayView::updateRect(const platform::ui::Rect& containerBounds) {
  OTVImageOverlayView::updateRect(containerBounds);
  if (const auto& button = closeButton()) button->setFrame(getRectOfCloseButton());
}

void OTVBannerOverlayView::onIdle() {
  OTVImageOverlayView::onIdle();
  if (const auto& button = closeButton()) button->setHidden(false);
}

void OTVBannerOverlayView::onExit() {
  OTVImageOverlayView::onExit();
  if (const auto& button = closeButton()) button->setHidden(true);
}

std::shared_ptr<platform::ui::View> OTVBannerOverlayView::hitTest(platform::ui::Point point) {
  if (clipsToBounds() || isHidden() || !(alpha() > 0)) return nullptr;
  const auto subviews = this->subviews();
  for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
    if (auto hit = (*subview)->hitTest((*subview)->convertFrom(point, this))) return hit;
  }
  return nullptr;
}

void OTVBannerOverlayView::closeButtonTapped() { setState(OTVOverlayState::exit); }

Rect OTVBannerOverlayView::getRectOfCloseButton() const {
  Rect rect(0, 0, buttonSize.width, buttonSize.height);
  const auto hotspot = getDefaultHotspot();
  if (!hotspot || !hotspot->dismiss) return rect;
  const auto& dismiss = *hotspot->dismiss;
  if (dismiss.style == OTVBannerOverlayDataHotspotDismissStyle::iconWithText) rect.size = buttonWithLabelSize;
  const double w = rect.size.width, h = rect.size.height;
  const double W = bounds().size.width, H = bounds().size.height;
  double x = -w / 2, y = -h / 2;
  if (!dismiss.position) return Rect(x, y, w, h);

  // The anchor on the banner's outline, and which way is inward from it along each axis
  // (+1 towards larger values, -1 towards smaller ones, 0 at an edge's midpoint).
  double anchorX = 0, anchorY = 0;
  int inwardX = 0, inwardY = 0;
  switch (*dismiss.position) {
    case Position::centerTop: anchorX = W / 2, anchorY = 0, inwardY = 1; break;
    case Position::rightTop: anchorX = W, anchorY = 0, inwardX = -1, inwardY = 1; break;
    case Position::rightMiddle: anchorX = W, anchorY = H / 2, inwardX = -1; break;
    case Position::rightBottom: anchorX = W, anchorY = H, inwardX = -1, inwardY = -1; break;
    case Position::centerBottom: anchorX = W / 2, anchorY = H, inwardY = -1; break;
    case Position::leftBottom: anchorX = 0, anchorY = H, inwardX = 1, inwardY = -1; break;
    case Position::leftMiddle: anchorX = 0, anchorY = H / 2, inwardX = 1; break;
    case Position::leftTop: anchorX = 0, anchorY = 0, inwardX = 1, inwardY = 1; break;
  }
  x += anchorX;
  y += anchorY;
  const bool corner = inwardX != 0 && inwardY != 0;
  switch (dismiss.stradling.value_or(Stradling::default1)) {
    case Stradling::default1:
      break;
    case Stradling::inside:
      x += inwardX * w / 2;
      y += inwardY * h / 2;
      break;
    case Stradling::outsideHorizontal:
      // Across the edge; at a corner beside the left or right edge, flush with the top or bottom.
      x -= inwardX * w / 2;
      y += corner ? inwardY * h / 2 : -inwardY * h / 2;
      break;
    case Stradling::outsideVertical:
      // Across the edge; at a corner above or below the banner, flush with the left or right edge.
      x += corner ? inwardX * w / 2 : -inwardX * w / 2;
      y -= inwardY * h / 2;
      break;
  }
  return Rect(x, y, w, h);
}

}  // namespace otv
