// The overlay engine's rows: records given to a playing engine as the database service reports a
// message's children, without the database.
#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/ImageLoader.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "bench/PlayingEngine.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/OverlayRecords.h"

namespace otvbench {

namespace {

// Loads nothing: the rows time the engine's own work, not picture downloads.
class IdleImageLoader final : public platform::net::ImageLoader {
 public:
  void setImage(const std::shared_ptr<platform::ui::ImageView>&, const std::optional<platform::foundation::Url>&,
                Completion) override {}
};

// The longest turns of one overlays case: while the records arrive, and in its last turn.
struct OverlayTurns {
  double adds = 0;
  double end = 0;
};

// 60,000 overlay records in eight messages of 7,500, one turn each, on a playing engine; then
// `end` in one more turn. The first call in the process runs once untimed before it is measured:
// the first overlay views a process makes cost a one-time start (code and memory brought in) that
// is not the work these rows look at.
OverlayTurns sdkOverlays(const std::function<void(otv::OTVOverlayEngine&, otvtest::InertPlayerView&)>& end) {
  static bool warm = false;
  if (!warm) {
    warm = true;
    sdkOverlays(end);
  }
  constexpr int kOverlays = 60000;
  constexpr int kPerMessage = 7500;
  platform::runtime::LogCapture quiet;
  platform::runtime::ScopedService<platform::net::ImageLoader> images{platform::net::ImageLoader::service(),
                                                                      std::make_shared<IdleImageLoader>()};
  auto player = std::make_shared<otvtest::InertPlayerView>();
  auto engine = playingEngine(*player);
  std::vector<std::vector<otv::OTVOverlay>> messages;
  for (int first = 0; first < kOverlays; first += kPerMessage) {
    auto& records = messages.emplace_back();
    for (int i = first; i < first + kPerMessage; ++i) {
      const std::string number = std::to_string(i);
      records.push_back(otvtest::overlayRecord(
          {.id = "overlay-" + number,
           .hotspot = {.position = {static_cast<double>(i % 10) * 10, static_cast<double>(i / 10 % 10) * 10},
                       .size = {3, 3},  // a thousand cover 0.9 of the frame: all get views
                       .properties = otvtest::HotspotProperties{.href = "https://shop.test/" + number},
                       .imageUrl = "https://img.test/" + number + ".png"}}));
    }
  }
  OverlayTurns turns;
  std::size_t next = 0;
  std::function<void()> add = [&] {
    for (const auto& record : messages[next++]) engine->addOverlayView(record);
    if (next < messages.size()) platform::runtime::RunLoop::main().post(add);
  };
  platform::runtime::RunLoop::main().post(add);
  turns.adds = longestTurn([&] { return next == messages.size(); });
  while (next < messages.size()) g_main_context_iteration(nullptr, TRUE);
  // The layout pass and what else the adds left queued go before the last message.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  bool done = false;
  platform::runtime::RunLoop::main().post([&] {
    end(*engine, *player);
    done = true;
  });
  turns.end = longestTurn([&] { return done; });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  engine.reset();
  return turns;
}

}  // namespace

double overlaysAdded() {
  return sdkOverlays([](otv::OTVOverlayEngine&, otvtest::InertPlayerView&) {}).adds;
}

double overlaysRemovedInOneMessage() {
  const auto removeAll = [](otv::OTVOverlayEngine& engine, otvtest::InertPlayerView&) {
    for (int i = 0; i < 60000; ++i) engine.removeOverlayView("overlay-" + std::to_string(i));
  };
  return sdkOverlays(removeAll).end;
}

double overlaysThenStop() {
  const auto stop = [](otv::OTVOverlayEngine& engine, otvtest::InertPlayerView& player) {
    engine.playerView(player, otv::OTVPlayerState::stopped);
  };
  return sdkOverlays(stop).end;
}

}  // namespace otvbench
