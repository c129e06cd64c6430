#include "Platform/Animation/KeyframeTrack.h"

namespace platform::animation {

namespace {

void applyValue(ui::Presentation& shown, KeyPath path, bool additive, double value) {
  switch (path) {
    case KeyPath::positionX:
      shown.frame.origin.x = (additive ? shown.frame.midX() + value : value) - shown.frame.width() / 2;
      break;
    case KeyPath::positionY:
      shown.frame.origin.y = (additive ? shown.frame.midY() + value : value) - shown.frame.height() / 2;
      break;
    case KeyPath::opacity:
      shown.alpha = additive ? shown.alpha + value : value;
      break;
    case KeyPath::scaleX:
      shown.scaleX = additive ? shown.scaleX + value : value;
      break;
    case KeyPath::scaleY:
      shown.scaleY = additive ? shown.scaleY + value : value;
      break;
  }
}

}  // namespace

void KeyframeTrack::apply(ui::Presentation& shown, double now) const {
  const double elapsed = now - begin;
  const double duration = spec.duration;
  if (elapsed < duration) {
    applyValue(shown, path, spec.isAdditive, spec.valueAt(duration > 0 ? elapsed / duration : 1.0));
  } else if (holdsLastValue()) {
    applyValue(shown, path, spec.isAdditive, spec.valueAt(1.0));
  }
}

}  // namespace platform::animation
