/*
 * Walks the view tree from the root on each look and collects the overlay views that count as on
 * screen into a map keyed by overlay id. It then compares that map with the one kept from the
 * previous look and reports arrivals, moves and departures. The first video layer view found with
 * a frame surface is reported once, and sawVideo stays true from then on. Frames come from
 * frameIn, so they are presentation frames in root coordinates.
 */
#include "SceneWatcher.h"

#include <cmath>
#include <cstdio>

#include "Platform/Render/VideoLayerView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "ViewSearch.h"

namespace demo {

namespace {

constexpr double kVisibleAlpha = 0.5;

// %.0f rounds each value, so a frame at 10.4,20.6 of size 100x50 reads "at 10,21 size 100x50".
std::string describe(const platform::ui::Rect& frame) {
  char text[96];
  std::snprintf(text, sizeof text, "at %.0f,%.0f size %.0fx%.0f", frame.minX(), frame.minY(), frame.width(),
                frame.height());
  return text;
}

// A difference under one point in every edge counts as the same frame, so sub-point drift is not
// reported as a move.
bool sameFrame(const platform::ui::Rect& a, const platform::ui::Rect& b) {
  return std::abs(a.minX() - b.minX()) < 1 && std::abs(a.minY() - b.minY()) < 1 &&
         std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
}

}  // namespace

SceneWatcher::SceneWatcher(std::shared_ptr<platform::ui::View> root, Report report)
    : root_(std::move(root)), report_(std::move(report)) {}

void SceneWatcher::visit(platform::ui::View& view, double alpha, std::map<std::string, Seen>& onScreen) {
  const auto presentation = view.presentation();
  // Alpha is the product down the chain: a view at 0.8 inside one at 0.5 draws at 0.4, which is
  // below kVisibleAlpha.
  alpha *= presentation.alpha;
  // Returning here skips the whole subtree, since nothing under a hidden or fully transparent view
  // is drawn.
  if (view.isHidden() || alpha <= 0) return;
  if (!sawVideo_) {
    if (auto* video = dynamic_cast<platform::render::VideoLayerView*>(&view); video && video->frameSurface()) {
      sawVideo_ = true;
      report_("first video frame");
    }
  }
  if (auto* overlay = dynamic_cast<otv::OTVOverlayView*>(&view)) {
    const platform::ui::Rect frame = frameIn(*root_, view);
    if (alpha >= kVisibleAlpha && frame.width() > 1 && frame.height() > 1 && pictureIsIn(*overlay)) {
      onScreen[overlay->overlay().id.value_or("?")] = Seen{overlay->overlay().type.value_or("?"), frame};
    }
  }
  for (const auto& subview : view.subviews()) visit(*subview, alpha, onScreen);
}

void SceneWatcher::look() {
  std::map<std::string, Seen> onScreen;
  visit(*root_, 1.0, onScreen);
  // std::map keeps ids sorted, so the lines of one look come in id order.
  for (const auto& [id, seen] : onScreen) {
    auto before = onScreen_.find(id);
    if (before == onScreen_.end()) {
      report_("overlay on screen " + id + " (" + seen.type + ") " + describe(seen.frame));
    } else if (!sameFrame(before->second.frame, seen.frame)) {
      report_("overlay moved " + id + " " + describe(seen.frame));
    }
  }
  for (const auto& [id, seen] : onScreen_) {
    if (!onScreen.count(id)) report_("overlay off screen " + id);
  }
  onScreen_ = std::move(onScreen);
}

}  // namespace demo
