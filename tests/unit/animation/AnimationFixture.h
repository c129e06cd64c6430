#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"

/// A keyframe animation with the given values, key times, duration and timing functions.
inline platform::animation::KeyframeAnimation keyframes(
    const char* keyPath, std::vector<double> values, std::vector<double> keyTimes, double duration = 1.0,
    std::vector<platform::animation::TimingFunction> timing = {}) {
  platform::animation::KeyframeAnimation animation(keyPath);
  animation.values = std::move(values);
  animation.keyTimes = std::move(keyTimes);
  animation.duration = duration;
  animation.timingFunctions = std::move(timing);
  return animation;
}

/// Virtual time, a log of completion events, and views whose animations are taken off at the end
/// of each test so that nothing carries over into the next one.
class AnimationFixture : public testing::Test {
 protected:
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
  std::vector<std::string> events;

  std::shared_ptr<platform::ui::View> makeView(const platform::ui::Rect& frame) {
    auto view = std::make_shared<platform::ui::View>(frame);
    views_.push_back(view);
    return view;
  }

  /// A completion that logs "<name> at <time> finished" (or "cut").
  std::function<void(bool)> completion(const std::string& name) {
    return [this, name](bool finished) {
      events.push_back(name + " at " + std::to_string(loop->now()).substr(0, 4) + (finished ? " finished" : " cut"));
    };
  }
  /// A completion block that logs "<name> at <time>".
  std::function<void()> block(const std::string& name) {
    return [this, name] { events.push_back(name + " at " + std::to_string(loop->now()).substr(0, 4)); };
  }

  void TearDown() override {
    for (const auto& view : views_) platform::animation::removeAllAnimations(*view);
  }

 private:
  std::vector<std::shared_ptr<platform::ui::View>> views_;
};
