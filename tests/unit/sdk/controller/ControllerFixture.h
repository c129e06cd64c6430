#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OTVPlayerController.h"
#include "OTVPlayerPlaybackProtocol.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Services/PlayerEngine/Layers/OTVPlayerEngineStateLayerView.h"
#include "support/HostSettings.h"
#include "support/Json.h"
#include "support/OverlayRecords.h"
#include "support/TestEnvironment.h"

namespace otvtest {

using Strings = std::vector<std::string>;

/// The host: every call it gets, one line each, a scripted answer to the resume question, and
/// what it does when told of a state or a failure.
class RecordingHost final : public otv::OTVPlayerPlaybackProtocol {
 public:
  void playerDidChange(otv::OTVPlayerState state) override {
    calls.push_back("state " + std::string(otv::caseName(state)));
    // A copy runs, so that it may clear the hook.
    if (auto act = onState) act(state);
  }
  void playerDidPlay(float time) override {
    std::ostringstream text;
    text << "time " << time;
    calls.push_back(text.str());
  }
  void playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) override {
    calls.push_back("fail " + std::string(otv::caseName(error)) + (message ? ": " + *message : ""));
    if (auto act = onFail) act(error);
  }
  void networkReachabilityDidChange(bool isReachable) override {
    calls.push_back(isReachable ? "reachable" : "not reachable");
  }
  bool shouldResumePlaybackAfterConnectionLoss() override {
    calls.push_back("asked");
    return resume;
  }

  bool resume = false;
  Strings calls;
  std::function<void(otv::OTVPlayerState)> onState;
  std::function<void(otv::OTVPlayerError)> onFail;
};

/// A player view of the host's: it records what it is asked, reports `playing` when resumed,
/// `paused` when paused and `stopped` when stopped aloud, and otherwise what the test says.
class HostPlayerView final : public otv::OTVPlayerView {
 public:
  void play() override {
    calls.push_back("play");
    changeState(otv::OTVPlayerState::playing);
  }
  void play(const std::string& url) override { calls.push_back("play " + url); }
  void pause() override {
    calls.push_back("pause");
    changeState(otv::OTVPlayerState::paused);
  }
  void stop(bool silent) override {
    calls.push_back(silent ? "stop silent" : "stop");
    if (!silent) changeState(otv::OTVPlayerState::stopped);
  }
  double duration() override { return 0; }
  /// Reports a play position to the listener, as a player that knows it does.
  void reportTime(float time) {
    if (auto listener = playbackDelegate()) listener->playerView(*this, time);
  }
  /// Reports `ready` and then `playing`, as a stream that starts does.
  void start() {
    changeState(otv::OTVPlayerState::ready);
    changeState(otv::OTVPlayerState::playing);
  }

  Strings calls;
};

/// One REST stream record.
struct StreamSpec {
  std::optional<std::string> id = "s1";
  std::optional<std::string> src = "http://media.test/live/index.m3u8";
  bool live = true;
  bool vod = false;
  std::optional<std::string> platformType = "video/orvane";
};

/// The channel record the REST API answers with: owner, banner, overlay frame, timeline on, and
/// the current stream when given.
inline platform::foundation::Json channelJson(const std::string& id, const std::optional<StreamSpec>& stream) {
  platform::foundation::Json channel = {
      {"_id", id},
      {"name", "Channel " + id},
      {"banner", {{"url", "http://img.test/" + id + "/banner.jpg"}}},
      {"container", {{"width", 1280}, {"height", 720}}},
      {"timelineEnabled", true},
      {"user", {{"_id", "owner-" + id}}},
  };
  if (stream) {
    platform::foundation::Json live = {{"name", "Stream"}, {"live", stream->live}, {"vod", stream->vod}, {"user", {{"_id", "u1"}}}};
    if (stream->id) live["_id"] = *stream->id;
    if (stream->src) live["src"] = *stream->src;
    if (stream->platformType) live["platform"] = {{"type", *stream->platformType}};
    channel["live"] = live;
  }
  return channel;
}

/// An enabled, live image overlay record as the broadcaster writes it into the database: one
/// hotspot at 10 %, 10 % sized 20 % x 20 % that opens `href` when clicked and shows
/// "http://img.test/<id>.png".
inline platform::foundation::Json imageOverlayJson(const std::string& id, const std::optional<std::string>& href = std::nullopt) {
  return overlayJson({.id = id,
                      .name = "Overlay " + id,
                      .hotspot = {.position = {10, 10},
                                  .size = {20, 20},
                                  .properties = HotspotProperties{.click = "openUrl", .href = href},
                                  .imageUrl = "http://img.test/" + id + ".png"}});
}

/// A player controller on the SDK's own services and engines, over the environment's fakes, in
/// virtual time. The REST API lives at kApi.
class ControllerFixture : public ::testing::Test {
 protected:
  static constexpr const char* kApi = "http://api.test";

  ControllerFixture() { settings.setApiHost(kApi); }

  void SetUp() override {
    controller = otv::OTVPlayerController::make();
    controller->setPlaybackDelegate(host);
    settle();
  }
  void TearDown() override { controller.reset(); }

  /// Runs everything queued (REST answers, database messages, reports); a stream the system
  /// player plays has then started: its first picture is shown.
  void settle() {
    env.loop().runPending();
    for (const auto& made : env.mediaPlayers()) {
      auto player = made.lock();
      if (player && player->rate() == 1) showPicture(*player);
    }
    env.loop().runPending();
  }
  static void showPicture(platform::media::FakeMediaPlayer& player) {
    static const std::uint8_t pixels[16] = {};
    if (auto sink = player.videoSink()) sink->pushFrame(2, 2, 8, pixels);
  }

  static std::string channelUrl(const std::string& id) { return std::string(kApi) + "/channels/" + id; }
  static std::string configurationUrl(const std::string& id) { return channelUrl(id) + "/live/player/config"; }
  void serveChannel(const std::string& id, const std::optional<StreamSpec>& stream) {
    env.http().script(channelUrl(id), platform::net::FakeHttpClient::Reply::status(200, channelJson(id, stream).dump()));
    env.http().script(configurationUrl(id), platform::net::FakeHttpClient::Reply::status(200, "{}"));
  }
  /// Sets the container view and lets the engines settle.
  void attach(std::shared_ptr<platform::ui::View> view = nullptr) {
    controller->setContainerView(view ? view : container);
    settle();
  }

  /// The URLs of every request sent, in order.
  Strings requestedUrls() {
    Strings urls;
    for (const auto& request : env.http().requests()) urls.push_back(request.url);
    return urls;
  }
  /// What the media players were asked, newest player last ("item <url>", "play", ...).
  Strings mediaCalls() {
    Strings calls;
    for (const auto& made : env.mediaPlayers()) {
      if (auto player = made.lock()) calls.insert(calls.end(), player->calls().begin(), player->calls().end());
    }
    return calls;
  }
  std::set<std::string> listenedPaths() { return env.databaseServer().listenedPaths(); }
  platform::foundation::Json viewers(const std::string& channel, const std::string& stream) {
    return parseJson(env.databaseServer().value("channels/" + channel + "/streams/" + stream + "/viewers"));
  }
  /// "<collection>/<action>" of every analytics event.
  Strings analyticsEvents() {
    Strings events;
    auto client = env.latestAnalytics();
    if (!client) return events;
    for (const auto& recorded : client->events()) {
      const auto action = recorded.event.find("action");
      const auto* text = action == recorded.event.end() ? nullptr : action->second.get<std::string>();
      events.push_back(recorded.collection + "/" + (text ? *text : "?"));
    }
    return events;
  }

  /// The overlay views in the container, by overlay id, bottom to top.
  Strings overlayIds() const {
    Strings ids;
    collectOverlayIds(*container, ids);
    return ids;
  }
  static void collectOverlayIds(const platform::ui::View& view, Strings& ids) {
    for (const auto& subview : view.subviews()) {
      if (auto overlay = std::dynamic_pointer_cast<otv::OTVOverlayView>(subview)) {
        ids.push_back(overlay->overlay().id.value_or("?"));
      } else {
        collectOverlayIds(*subview, ids);
      }
    }
  }

  /// The state layer in `view`, if the engine put one there.
  static std::shared_ptr<otv::OTVPlayerEngineStateLayerView> stateLayer(const platform::ui::View& view) {
    for (const auto& subview : view.subviews()) {
      if (auto layer = std::dynamic_pointer_cast<otv::OTVPlayerEngineStateLayerView>(subview)) return layer;
    }
    return nullptr;
  }
  /// What the state layer shows: "none", "loading", "cover", "message <text>".
  std::string shown() {
    auto layer = stateLayer(*container);
    if (!layer) return "no state layer";
    if (!layer->messageLabel()->isHidden()) return "message " + layer->messageLabel()->text().value_or("");
    if (!layer->loadingIndicatorView()->isHidden()) return "loading";
    if (!layer->fullScreenCoverImageView()->isHidden()) return "cover";
    return "none";
  }

  TestEnvironment env;
  HostSettings settings;
  platform::runtime::LogCapture log;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 640, 360});
  std::shared_ptr<otv::OTVPlayerController> controller;
};

/// A controller playing channel "c1" in the host's own player view, with no controls layer over
/// the overlays (so taps reach them): what the broadcaster writes under "channels/c1/overlays"
/// reaches the overlay engine.
class OverlayFeedFixture : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    controller->setIsPlaybackControlsEnabled(false);
    attach();
    controller->setCustomPlayer(player);
    serveChannel("c1", StreamSpec{});
    controller->play("c1");
    settle();
    // The stream starts: the start-up work held until then goes, and its requests are answered.
    player->start();
    settle();
    player->calls.clear();
  }

  std::shared_ptr<HostPlayerView> player = std::make_shared<HostPlayerView>();
};

}  // namespace otvtest
