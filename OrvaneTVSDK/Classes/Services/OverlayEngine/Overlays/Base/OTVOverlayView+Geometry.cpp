// Where an overlay view stands and what it takes from its default hotspot: the hotspot lookup,
// the set-up of behaviours, link and opacity, the frame in percent of the container, and the tap
// recogniser.

#include <memory>

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

namespace otv {

using platform::runtime::Log;

// The checks run in order (data, then the hotspot list, then the hotspot at the default index),
// and each returns before the next, so the lookup never touches a missing list.
std::optional<OTVOverlayDataHotspot> OTVOverlayView::getDefaultHotspot() const {
  const std::optional<OTVOverlayData>& data = overlay().data;
  if (!data) {
    Log::line("OTVOverlayView: data in nil");
    return std::nullopt;
  }
  if (!data->hotspots) {
    Log::line("OTVOverlayView: hotspots in nil");
    return std::nullopt;
  }
  const OTVOverlayDataHotspot* hotspot = data->defaultHotspot();
  if (!hotspot) {
    Log::line("OTVOverlayView: hotspot does not exists at default index");
    return std::nullopt;
  }
  // The hotspot is copied into the result, so the caller keeps no pointer into the record.
  return *hotspot;
}

void OTVOverlayView::setup(const OTVOverlayDataHotspot& defaultHotspot) {
  const auto& properties = defaultHotspot.properties;
  // A hotspot without properties passes an empty name, which getBehaviour turns into none for all
  // three behaviours.
  behaviourOnClick_ = getBehaviour(properties ? properties->behaviourOnClick : std::nullopt);
  behaviourOnEnter_ = getBehaviour(properties ? properties->behaviourOnEnter : std::nullopt);
  behaviourOnExit_ = getBehaviour(properties ? properties->behaviourOnExit : std::nullopt);
  targetUrl_ = getTargetUrl(defaultHotspot);
  opacity_ = getOpacity(defaultHotspot);
}

double OTVOverlayView::getOpacity(const OTVOverlayDataHotspot& hotspot) const {
  if (!hotspot.properties) return 0.0;
  // A percent becomes a fraction without clamping: 75 gives 0.75, 150 gives 1.5.
  return static_cast<double>(hotspot.properties->opacity) / 100.0;
}

std::optional<platform::foundation::Url> OTVOverlayView::getTargetUrl(const OTVOverlayDataHotspot& hotspot) const {
  if (!hotspot.properties || !hotspot.properties->href) return std::nullopt;
  return platform::foundation::Url::parse(*hotspot.properties->href);
}

OTVOverlayBehaviour OTVOverlayView::getBehaviour(const std::optional<std::string>& string) const {
  if (!string) return OTVOverlayBehaviour::none;
  // A linear scan over every behaviour, comparing raw values exactly and case by case; the first
  // match wins.
  for (OTVOverlayBehaviour behaviour : OTVOverlayBehaviourAllBehaviours()) {
    if (rawValue(behaviour) == *string) return behaviour;
  }
  return OTVOverlayBehaviour::none;
}

bool OTVOverlayView::canUpdateRect() const { return !isAnimating_; }

void OTVOverlayView::updateRect(const platform::ui::Rect& containerBounds) {
  // While an enter or exit animation moves or scales the view, placing the frame would fight it,
  // so the update is dropped rather than deferred.
  if (!canUpdateRect()) {
    Log::line("OTVOverlayView: updateRect, animating -> do nothing");
    return;
  }
  const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot();
  if (!hotspot) return;
  const double width = containerBounds.width();
  const double height = containerBounds.height();
  // Percent of the container's size, origin ignored: for bounds 400×300, position (10, 20) and
  // size (50, 25), the frame is x 40, y 60, w 200, h 75.
  const platform::ui::Rect frame((width / 100) * hotspot->position.x, (height / 100) * hotspot->position.y,
                                 (width / 100) * hotspot->size.width, (height / 100) * hotspot->size.height);
  setFrame(frame);
  using platform::foundation::logText;
  Log::line("OTVOverlayView: updateRect, x=" + logText(frame.minX()) + ", y=" + logText(frame.minY()) +
            ", w=" + logText(frame.width()) + ", h=" + logText(frame.height()));
}

void OTVOverlayView::addTapGesture() {
  // The recogniser targets this view's onTapAction, which asks for click.
  addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(this, &OTVOverlayView::onTapAction));
}

}  // namespace otv
