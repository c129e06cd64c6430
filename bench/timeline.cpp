#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Net/ImageLoader.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerView.h"
#include "support/InertPlayerView.h"
#include "support/OverlayRecords.h"

// The overlay engine's timeline in virtual time, with 1,000 image overlays:
// - one tick over 1,000 views at rest (shown, idle), beside the same 1,000 views told the time
//   directly from a list (the views' own work, without the engine's walk over its records);
// - one record update through the engine (the view replaced by a new, started one), beside making
//   the same view with the factory and swapping it into a container directly;
// - the memory of one idle image overlay view (engine, record and image view included), beside
//   that of one plain platform view.
// Goals: a tick at most 0.5 ms; an update at most 50 us. Console lines go to a null sink in both
// measurements, and image requests to a loader that does nothing. The layout pass that the
// platform runs on the next turn after an update is run between iterations, untimed.

namespace {

using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

constexpr int kOverlays = 1000;

class IdleImageLoader final : public platform::net::ImageLoader {
 public:
  void setImage(const std::shared_ptr<platform::ui::ImageView>&, const std::optional<platform::foundation::Url>&,
                Completion) override {}
};

otv::OTVOverlay imageRecord(int index) {
  const std::string number = std::to_string(index);
  return otvtest::overlayRecord({.id = "overlay-" + number,
                                 .hotspot = {.position = {static_cast<double>(index % 10) * 10,
                                                          static_cast<double>(index / 10 % 10) * 10},
                                             .size = {3, 3},  // a thousand cover 0.9 of the frame: all get views
                                             .properties = otvtest::HotspotProperties{.href = "https://shop.test/" + number},
                                             .imageUrl = "https://img.test/" + number + ".png"}});
}

otv::OTVChannel channel() {
  otv::OTVChannel channel;
  channel.timelineEnabled = true;
  channel.container = otv::OTVContainer();
  return channel;
}

// Virtual time, a loader that loads nothing and a silent console, for one benchmark's life.
struct Quiet {
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> loopGuard{RunLoop::service(), loop};
  ScopedService<platform::net::ImageLoader> imagesGuard{platform::net::ImageLoader::service(),
                                                        std::make_shared<IdleImageLoader>()};
  platform::runtime::Log::Sink previousSink = platform::runtime::Log::setSink([](std::string_view) {});
  ~Quiet() { platform::runtime::Log::setSink(previousSink); }
};

// An engine on a 1280 x 720 root with `kOverlays` image records, playing: every view shown.
struct PlayingEngine {
  std::shared_ptr<platform::ui::View> root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 1280, 720));
  std::shared_ptr<otv::OTVOverlayEngine> engine = std::make_shared<otv::OTVOverlayEngine>(root);
  std::shared_ptr<otvtest::InertPlayerView> player = std::make_shared<otvtest::InertPlayerView>();

  explicit PlayingEngine(ManualRunLoop& loop) {
    engine->prepare(channel());
    for (int i = 0; i < kOverlays; ++i) engine->addOverlayView(imageRecord(i));
    engine->playerView(*player, otv::OTVPlayerState::playing);
    loop.runPending();  // the layout pass
  }
};

std::size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

// One iteration: one firing of the engine's timer (the tick walks 1,000 records to their views).
static void BM_EngineTickOver1000IdleViews(benchmark::State& state) {
  Quiet quiet;
  PlayingEngine playing(*quiet.loop);
  for (auto _ : state) quiet.loop->advance(1.0);
  state.counters["views"] = kOverlays;
  state.counters["elapsed"] = playing.engine->elapsedTime();
}
BENCHMARK(BM_EngineTickOver1000IdleViews)->Unit(benchmark::kMicrosecond);

// Peer: the same 1,000 idle views told the time straight from a list.
static void BM_PeerTimeChangedOn1000IdleViews(benchmark::State& state) {
  Quiet quiet;
  PlayingEngine playing(*quiet.loop);
  std::vector<std::shared_ptr<otv::OTVOverlayView>> views;
  for (const auto& subview : playing.engine->overlaysContainerView()->subviews()) {
    views.push_back(std::dynamic_pointer_cast<otv::OTVOverlayView>(subview));
  }
  double elapsed = 0;
  for (auto _ : state) {
    elapsed += 1.0;
    for (const auto& view : views) view->timeChanged(elapsed);
  }
  state.counters["views"] = static_cast<double>(views.size());
}
BENCHMARK(BM_PeerTimeChangedOn1000IdleViews)->Unit(benchmark::kMicrosecond);

// One iteration: one record update through the engine among 1,000 shown overlays; the old view
// goes, a new one is made, put on top and started at once.
static void BM_EngineUpdateReplacingItsView(benchmark::State& state) {
  Quiet quiet;
  PlayingEngine playing(*quiet.loop);
  std::vector<otv::OTVOverlay> records;
  for (int i = 0; i < kOverlays; ++i) records.push_back(imageRecord(i));
  std::size_t next = 0;
  for (auto _ : state) {
    playing.engine->updateOverlayView(records[next]);
    // The platform's layout pass of the next turn (a walk of the whole view tree) is not timed.
    state.PauseTiming();
    quiet.loop->runPending();
    state.ResumeTiming();
    next = (next + 1) % records.size();
  }
  state.counters["views"] = static_cast<double>(playing.engine->overlaysContainerView()->subviews().size());
}
BENCHMARK(BM_EngineUpdateReplacingItsView)->Unit(benchmark::kMicrosecond);

// Peer: the same replacement by hand: the factory's new view swapped into a container of 1,000
// views at a known place and started, without the engine's lookups.
static void BM_PeerFactoryViewSwappedIn(benchmark::State& state) {
  Quiet quiet;
  auto container = std::make_shared<otv::OTVOverlaysContainerView>(platform::ui::Rect(0, 0, 1280, 720));
  std::vector<otv::OTVOverlay> records;
  std::vector<std::shared_ptr<otv::OTVOverlayView>> views;
  for (int i = 0; i < kOverlays; ++i) {
    records.push_back(imageRecord(i));
    views.push_back(otv::OTVOverlayViewFactory::createOverlayView(records.back(), otv::OTVContainer()));
    container->addSubview(views.back());
    views.back()->start(0);
  }
  quiet.loop->runPending();
  std::size_t next = 0;
  for (auto _ : state) {
    views[next]->removeFromSuperview();
    views[next] = otv::OTVOverlayViewFactory::createOverlayView(records[next], otv::OTVContainer());
    container->addSubview(views[next]);
    views[next]->start(0);
    state.PauseTiming();
    quiet.loop->runPending();
    state.ResumeTiming();
    next = (next + 1) % records.size();
  }
}
BENCHMARK(BM_PeerFactoryViewSwappedIn)->Unit(benchmark::kMicrosecond);

// The heap taken by 1,000 shown image overlays through the engine (records and image views
// included), per overlay, beside 1,000 plain platform views.
static void BM_MemoryPerIdleOverlayView(benchmark::State& state) {
  Quiet quiet;
  double perOverlay = 0, perPlainView = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    {
      PlayingEngine playing(*quiet.loop);
      perOverlay = static_cast<double>(heapInUse() - before) / kOverlays;
    }
    const std::size_t beforePlain = heapInUse();
    std::vector<std::shared_ptr<platform::ui::View>> plain;
    for (int i = 0; i < kOverlays; ++i) plain.push_back(std::make_shared<platform::ui::View>());
    perPlainView = static_cast<double>(heapInUse() - beforePlain) / kOverlays;
  }
  state.counters["bytes_per_overlay"] = perOverlay;
  state.counters["bytes_per_plain_view"] = perPlainView;
}
BENCHMARK(BM_MemoryPerIdleOverlayView)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
