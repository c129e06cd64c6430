#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Services/PlayerEngine/OTVPlayerEngine.h"
#include "PlayerEngineFixture.h"

namespace otvtest {

/// A custom player view that records what it is asked ("play <url>", "play", "pause",
/// "stop loud", "stop silent") and reports only what a test makes it report, plus `stopped` on a
/// loud stop.
class ScriptedPlayerView final : public otv::OTVPlayerView {
 public:
  void play() override { calls.emplace_back("play"); }
  void play(const std::string& url) override { calls.push_back("play " + url); }
  void pause() override { calls.emplace_back("pause"); }
  void stop(bool silent) override {
    calls.emplace_back(silent ? "stop silent" : "stop loud");
    if (!silent) changeState(otv::OTVPlayerState::stopped);
  }
  double duration() override { return 0; }

  std::vector<std::string> calls;
};

/// Records every report with the reporting view, in one shared journal so that the order across
/// several listeners shows.
class JournalListener final : public otv::OTVPlayerViewPlayback {
 public:
  JournalListener(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
  void playerView(otv::OTVPlayerView& view, otv::OTVPlayerState state) override {
    views.push_back(&view);
    journal_.push_back(name_ + " " + std::string(otv::caseName(state)));
    if (onState) onState(state);
  }
  void playerView(otv::OTVPlayerView&, float seconds) override {
    journal_.push_back(name_ + " time " + std::to_string(static_cast<int>(seconds)));
  }
  void playerViewDidFail(otv::OTVPlayerView&, const std::string& description) override {
    journal_.push_back(name_ + " failed " + description);
  }
  void playerViewDidShowFirstPicture(otv::OTVPlayerView&) override { journal_.push_back(name_ + " first picture"); }

  std::vector<const otv::OTVPlayerView*> views;
  std::function<void(otv::OTVPlayerState)> onState;

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

/// An engine on a 320 x 180 container in virtual time, with fake media players and web views.
class EngineFixture : public PlayerEngineFixture {
 protected:
  ~EngineFixture() override {
    if (engine && engine->controlsLayer()) tracksAnimationsOf(engine->controlsLayer());
  }

  /// A listener registered with the engine, which does not own it: the fixture keeps it.
  std::shared_ptr<JournalListener> listen(const std::string& name) {
    auto listener = std::make_shared<JournalListener>(name, journal);
    engine->addPlaybackDelegate(listener);
    listeners.push_back(listener);
    return listener;
  }

  /// What the state layer shows: "none", "indicator", "message <text>", "cover <url>" (a cover
  /// picture loading from a URL), "offline" (the built-in picture) or "black" (a cover without
  /// a picture).
  std::string stateShown() const {
    const auto& layer = *engine->stateLayer();
    if (!layer.loadingIndicatorView()->isHidden()) return "indicator";
    if (!layer.messageLabel()->isHidden()) return "message " + layer.messageLabel()->text().value_or("");
    if (!layer.fullScreenCoverImageView()->isHidden()) {
      const auto urls = imageLoader->urlsFor(*layer.fullScreenCoverImageView());
      if (!urls.empty() && urls.back()) return "cover " + urls.back()->toString();
      return layer.fullScreenCoverImageView()->image() ? "offline" : "black";
    }
    return "none";
  }

  /// The console lines but the controls layer's.
  std::vector<std::string> engineLines() const {
    std::vector<std::string> lines;
    for (const auto& line : console.lines()) {
      if (line.rfind("OTVPlayerControlsLayerView:", 0) != 0) lines.push_back(line);
    }
    return lines;
  }

  bool layersHidden() const {
    return engine->getOverlaysLayer()->isHidden() && engine->controlsLayer()->isHidden();
  }
  bool layersShown() const {
    return !engine->getOverlaysLayer()->isHidden() && !engine->controlsLayer()->isHidden();
  }

  // A view the host had in its container before the engine came.
  std::shared_ptr<platform::ui::View> hostView = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 10, 10));
  std::shared_ptr<platform::ui::View> root = [this] {
    auto container = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 320, 180));
    container->addSubview(hostView);
    return container;
  }();
  std::shared_ptr<otv::OTVPlayerEngine> engine = otv::OTVPlayerEngine::make(root);
  std::vector<std::string> journal;
  std::vector<std::shared_ptr<JournalListener>> listeners;
};

}  // namespace otvtest
