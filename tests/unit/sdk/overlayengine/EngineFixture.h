#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "Services/OverlayEngine/OTVOverlayEngineDelegate.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"
#include "support/InertPlayerView.h"
#include "support/OverlayRecords.h"
#include "support/TestEnvironment.h"

namespace otvtest {

/// Writes every report of the engine as one line: "show <id>" or "open <id> <url> opened=<n>",
/// with the number of links the system opener had been given by then. `onOpen` runs inside the
/// link report, after it is noted.
class RecordingEngineDelegate final : public otv::OTVOverlayEngineDelegate {
 public:
  explicit RecordingEngineDelegate(platform::foundation::RecordingUrlOpener& opener) : opener_(opener) {}

  void overlayDidShow(const otv::OTVOverlay& overlay) override {
    reports.push_back("show " + overlay.id.value_or("-"));
    if (onShow) onShow(overlay);
  }
  void requiredToOpenUrl(const otv::OTVOverlay& overlay, const platform::foundation::Url& url) override {
    reports.push_back("open " + overlay.id.value_or("-") + " " + url.toString() +
                      " opened=" + std::to_string(opener_.opened().size()));
    if (onOpen) onOpen();
  }

  std::vector<std::string> reports;
  std::function<void()> onOpen;
  std::function<void(const otv::OTVOverlay&)> onShow;

 private:
  platform::foundation::RecordingUrlOpener& opener_;
};

/// What a test record is made of beyond its id.
struct RecordSpec {
  std::string type = "Image";
  bool enabled = true;
  bool live = true;
  bool goLiveAt = false;
  double start = 0;
  bool stayLiveFor = false;
  double duration = 0;
  std::optional<std::string> href = std::nullopt;
  std::optional<std::string> enter = std::nullopt;
  std::optional<std::string> click = std::nullopt;
  platform::ui::Point position = {10, 20};
  platform::ui::Size size = {30, 40};
};

/// A record `id` with one hotspot, by default at 10 %, 20 % sized 30 % x 40 % (in the 400 x 200
/// root: frame (40, 40, 120, 80)), showing "http://img.test/<id>.png".
inline otv::OTVOverlay overlayRecord(std::optional<std::string> id, const RecordSpec& spec = {}) {
  std::string image = "http://img.test/" + id.value_or("none") + ".png";
  return overlayRecord(OverlaySpec{
      .id = std::move(id),
      .type = spec.type,
      .enabled = spec.enabled,
      .live = spec.live,
      .schedule = {.goLiveAt = spec.goLiveAt, .start = spec.start, .stayLiveFor = spec.stayLiveFor, .duration = spec.duration},
      .hotspot = {.position = spec.position,
                  .size = spec.size,
                  .properties = HotspotProperties{.enter = spec.enter, .click = spec.click, .href = spec.href},
                  .imageUrl = std::move(image)},
  });
}

/// A channel with its timeline enabled and an overlay frame of `width` x 720.
inline otv::OTVChannel timelineChannel(std::int64_t width = 1280) {
  otv::OTVChannel channel;
  channel.timelineEnabled = true;
  otv::OTVContainer frame;
  frame.width = width;
  frame.height = 720;
  channel.container = frame;
  return channel;
}

/// The test environment (virtual time), captured console lines, a 400 x 200 root view and an
/// engine on it with a recording delegate.
class EngineFixture : public testing::Test {
 protected:
  TestEnvironment env;
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = env.sharedLoop();
  platform::runtime::LogCapture log;
  std::shared_ptr<platform::ui::View> root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 400, 200));
  std::shared_ptr<otv::OTVOverlayEngine> engine = std::make_shared<otv::OTVOverlayEngine>(root);
  std::shared_ptr<RecordingEngineDelegate> delegate = std::make_shared<RecordingEngineDelegate>(env.opener());
  std::shared_ptr<InertPlayerView> player = std::make_shared<InertPlayerView>();

  void SetUp() override { engine->setDelegate(delegate); }

  void TearDown() override {
    if (auto container = engine ? engine->overlaysContainerView() : nullptr) {
      for (const auto& view : container->subviews()) platform::animation::removeAllAnimations(*view);
    }
  }

  void report(otv::OTVPlayerState state) { engine->playerView(*player, state); }
  /// Moves virtual time on by `seconds` whole seconds, one at a time.
  void ticks(int seconds) {
    for (int i = 0; i < seconds; ++i) loop->advance(1.0);
  }
  /// The ids of the overlay views in the container, back to front.
  std::vector<std::string> viewIds() const {
    std::vector<std::string> ids;
    if (!engine->overlaysContainerView()) return ids;
    for (const auto& subview : engine->overlaysContainerView()->subviews()) {
      if (auto view = std::dynamic_pointer_cast<otv::OTVOverlayView>(subview)) ids.push_back(view->overlay().id.value_or("-"));
    }
    return ids;
  }
  std::vector<std::string> storedIds() const {
    std::vector<std::string> ids;
    for (const auto& entry : engine->overlays()) ids.push_back(entry.first);
    return ids;
  }
};

}  // namespace otvtest
