#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewDelegate.h"
#include "support/OverlayRecords.h"
#include "support/TestEnvironment.h"

namespace otvtest {

/// A hotspot at `position` with `size` (percent) and, when given, properties.
inline otv::OTVOverlayDataHotspot hotspot(platform::ui::Point position, platform::ui::Size size,
                                          std::optional<HotspotProperties> properties = HotspotProperties{}) {
  return hotspotRecord({.position = position, .size = size, .properties = std::move(properties)});
}

/// An enabled, live record "ov1" of no type whose only hotspot is `spot`.
inline otv::OTVOverlay record(const otv::OTVOverlayDataHotspot& spot) {
  otv::OTVOverlay overlay = overlayRecord({.id = "ov1", .type = std::nullopt});
  overlay.data->hotspots = std::vector<otv::OTVOverlayDataHotspot>{spot};
  return overlay;
}

/// A record with the given behaviours on a hotspot at 10 %, 5 % sized 25 % x 25 % (in a
/// 400 x 200 container: frame (40, 10, 100, 50)).
inline otv::OTVOverlay record(const HotspotProperties& properties) {
  return record(hotspot({10, 5}, {25, 25}, properties));
}

/// Writes every report as one line: "show <state> alpha=<alpha>" or "open <url> <state>", with the
/// view's state (and alpha) at the moment of the report.
class RecordingOverlayDelegate final : public otv::OTVOverlayViewDelegate {
 public:
  explicit RecordingOverlayDelegate(std::shared_ptr<std::vector<std::string>> reports) : reports_(std::move(reports)) {}

  void overlayDidShow(otv::OTVOverlayView& view, const otv::OTVOverlay&) override {
    reports_->push_back("show " + std::string(caseName(view.getState())) +
                        " alpha=" + platform::foundation::logText(view.alpha()));
  }
  void requiredToOpenUrl(otv::OTVOverlayView& view, const otv::OTVOverlay&, const platform::foundation::Url& url) override {
    reports_->push_back("open " + url.toString() + " " + std::string(caseName(view.getState())));
  }

 private:
  std::shared_ptr<std::vector<std::string>> reports_;
};

/// The test environment (virtual time), captured console lines, a 400 x 200 container and a
/// recording delegate. Views made here lose their animations at the end of each test, so nothing
/// carries over.
class OverlayFixture : public testing::Test {
 protected:
  TestEnvironment env;
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = env.sharedLoop();
  platform::runtime::LogCapture log;
  std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 400, 200));
  std::shared_ptr<std::vector<std::string>> reports = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingOverlayDelegate> delegate = std::make_shared<RecordingOverlayDelegate>(reports);

  /// A view of type V for `overlay`, with the recording delegate, in the container.
  template <class V = otv::OTVOverlayView>
  std::shared_ptr<V> makeView(const otv::OTVOverlay& overlay) {
    auto view = std::make_shared<V>(overlay, otv::OTVContainer());
    view->setDelegate(delegate);
    container->addSubview(view);
    views_.push_back(view);
    return view;
  }

  /// Ticks of the timeline from `first` to `last`, one second apart in loop time as well.
  void tick(const std::shared_ptr<otv::OTVOverlayView>& view, int first, int last) {
    for (int elapsed = first; elapsed <= last; ++elapsed) {
      loop->advance(1.0);
      view->timeChanged(elapsed);
    }
  }

  void TearDown() override {
    for (const auto& view : views_) {
      if (auto alive = view.lock()) platform::animation::removeAllAnimations(*alive);
    }
  }

 private:
  std::vector<std::weak_ptr<platform::ui::View>> views_;
};

}  // namespace otvtest
