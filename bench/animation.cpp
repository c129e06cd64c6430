#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"

using platform::animation::addAnimation;
using platform::animation::KeyframeAnimation;
using platform::animation::removeAllAnimations;
using platform::animation::TimingFunction;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::ui::Rect;
using platform::ui::View;

namespace {

constexpr int kViews = 1000;
constexpr double kFrame = 1.0 / 60;
constexpr int kFramesPerRun = 120;  // 2 s of animation time

KeyframeAnimation keyframes(const char* keyPath, std::vector<double> values, bool additive) {
  const TimingFunction a(0.55f, 0.055f, 0.675f, 0.19f), b(0.175f, 0.885f, 0.32f, 1.0f);
  KeyframeAnimation animation(keyPath);
  animation.values = std::move(values);
  animation.keyTimes = {0, 0.4, 0.7, 1.0};
  animation.timingFunctions = {a, b, b};
  animation.duration = 2.0;
  animation.isAdditive = additive;
  return animation;
}

void start(const std::vector<std::shared_ptr<View>>& views) {
  const auto drift = keyframes("position.x", {0, -42, 200, 50}, true);
  const auto scale = keyframes("transform.scale.x", {1.0, 0.475, 0.3, 0.1}, false);
  const auto fade = keyframes("opacity", {1.0, 1.0, 0.5, 0.0}, false);
  for (const auto& view : views) {
    addAnimation(*view, drift, "position.x");
    addAnimation(*view, scale, "transform.scale.x");
    addAnimation(*view, fade, "opacity");
  }
}

}  // namespace

// One iteration is one frame at 60 fps: the presentation values of 1,000 views, each with three
// keyframe animations running. Advancing the clock (firing the animations' end timers) is not timed.
static void BM_PresentationPerFrame(benchmark::State& state) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::vector<std::shared_ptr<View>> views;
  views.reserve(kViews);
  for (int i = 0; i < kViews; ++i) views.push_back(std::make_shared<View>(Rect(i % 40 * 20, i / 40 * 20, 16, 16)));
  start(views);
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (frame == kFramesPerRun) {
      loop->advance(kFrame);  // the previous run's end timers fire
      start(views);
      frame = 0;
    }
    loop->advance(kFrame);
    ++frame;
    state.ResumeTiming();
    double sum = 0;
    for (const auto& view : views) {
      const auto shown = view->presentation();
      sum += shown.frame.minX() + shown.alpha + shown.scaleX;
    }
    benchmark::DoNotOptimize(sum);
  }
  for (const auto& view : views) removeAllAnimations(*view);
  state.counters["views"] = kViews;
  state.counters["animations"] = 3.0 * kViews;
}
BENCHMARK(BM_PresentationPerFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
