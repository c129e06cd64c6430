/*
 * Tests the player engine, which stacks a state layer, an overlays layer and a controls layer over
 * a root view and puts the current player view beneath them. EngineFixture supplies root,
 * hostView, the engine, a console, and a journal filled by listeners that listen() registers as
 * playback delegates. It also gives helpers such as stateShown(), layersShown() and player(),
 * while ScriptedPlayerView is a custom player that records its calls and whose states a test
 * drives with changeState. The tests follow a play from the choice of view, through reports that
 * reach listeners in registration order before the state layer reacts. They also cover stop, lost
 * and regained connections, controls switched off and on, listeners that call back into the
 * engine, and release of the engine.
 */
#include "Services/PlayerEngine/OTVPlayerEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewFactory.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"

namespace otvtest {
namespace {

using otv::OTVDefaultPlayerView;
using otv::OTVPlatformType;
using otv::OTVPlayerEngine;
using otv::OTVPlayerState;
using otv::OTVYouTubePlayerView;
using platform::ui::AutoresizingMask;
using platform::ui::View;
using Strings = std::vector<std::string>;

constexpr const char* kEngineStreamUrl = "http://127.0.0.1:9/live/index.m3u8";
constexpr const char* kEngineCoverUrl = "http://127.0.0.1:9/cover.png";
// Every layer and player view is expected to resize with the root in both directions.
constexpr AutoresizingMask kFlexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

using OTVPlayerEngineTest = EngineFixture;

TEST_F(OTVPlayerEngineTest, ANewEngineStacksItsThreeLayersAboveWhatTheContainerHeld) {
  // What the container held stays lowest, then state, overlays and controls, so the controls are
  // on top.
  const std::vector<std::shared_ptr<View>> expected = {hostView, engine->stateLayer(), engine->getOverlaysLayer(),
                                                       engine->controlsLayer()};
  EXPECT_EQ(root->subviews(), expected);
  for (std::size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i]->frame(), root->bounds()) << i;
    EXPECT_EQ(expected[i]->autoresizingMask(), kFlexibleSize) << i;
  }
  EXPECT_FALSE(engine->getOverlaysLayer()->backgroundColor().has_value());
  EXPECT_TRUE(engine->isPlaybackControlsEnabled());
  EXPECT_EQ(engine->getPlayerState(), OTVPlayerState::unknown);
  EXPECT_EQ(engine->controlsLayer()->playerEngine(), engine);
  // A new engine shows no state presentation but counts its layers as shown.
  EXPECT_EQ(stateShown(), "none");
  EXPECT_TRUE(layersShown());

  // The controls layer is the first listener: it hears the first report.
  engine->play(kEngineStreamUrl);
  EXPECT_TRUE(engine->controlsLayer()->hasTimerForHidding()) << "it heard playing";
}

TEST_F(OTVPlayerEngineTest, PlayingAUrlPutsAFreshSystemPlayerViewBelowTheStateLayer) {
  // The stop hides the layers, and the bare play below leaves them hidden.
  engine->stop();
  console.clear();
  engine->play(kEngineStreamUrl);
  // A play without a platform type gets the system player view.
  const auto view = std::dynamic_pointer_cast<OTVDefaultPlayerView>(engine->playerView());
  ASSERT_TRUE(view);
  // The new view goes directly above hostView and below the state layer.
  const std::vector<std::shared_ptr<View>> expected = {hostView, view, engine->stateLayer(), engine->getOverlaysLayer(),
                                                       engine->controlsLayer()};
  EXPECT_EQ(root->subviews(), expected);
  EXPECT_EQ(view->frame(), root->bounds());
  EXPECT_EQ(view->autoresizingMask(), kFlexibleSize);
  // The engine is the view's playback delegate and passes its reports on.
  EXPECT_EQ(view->playbackDelegate(), engine);
  // The system view gives the URL to its media player as an item, then plays.
  EXPECT_EQ(player().calls(), (Strings{std::string("item ") + kEngineStreamUrl, "play"}));
  EXPECT_EQ(engine->getPlayerState(), OTVPlayerState::playing);
  // A bare play remembers nothing and leaves the layers as the stop left them; only the view's
  // playing clears the state layer.
  EXPECT_TRUE(layersHidden());
  EXPECT_EQ(stateShown(), "none");
  // A bare play writes no engine line, unlike a channel play.
  EXPECT_TRUE(engineLines().empty());
}

TEST_F(OTVPlayerEngineTest, TheFactoryGivesTheYouTubeViewForYouTubeAndTheSystemViewForEveryOtherType) {
  const struct {
    OTVPlatformType type;
    bool youTube;
  } cases[] = {{OTVPlatformType::unknown, false},
               {OTVPlatformType::videoTwitch, false},
               {OTVPlatformType::videoOrvane, false},
               {OTVPlatformType::videoYouTube, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(otv::caseName(c.type));
    // Views from the factory start with an empty frame; the engine sizes them when it inserts
    // them.
    const auto made = otv::OTVPlayerViewFactory::createPlayerView(c.type);
    EXPECT_EQ(made->frame(), platform::ui::Rect());
    EXPECT_EQ(std::dynamic_pointer_cast<OTVYouTubePlayerView>(made) != nullptr, c.youTube);
    EXPECT_EQ(std::dynamic_pointer_cast<OTVDefaultPlayerView>(made) != nullptr, !c.youTube);

    // The same YouTube address with each type: the view is chosen by type alone, not by the
    // address.
    engine->play("https://www.youtube.com/watch?v=abc", c.type);
    EXPECT_EQ(std::dynamic_pointer_cast<OTVYouTubePlayerView>(engine->playerView()) != nullptr, c.youTube);
  }
}

TEST_F(OTVPlayerEngineTest, ACustomPlayerServesEveryTypeAndIsStoppedLoudlyAndPutBackByTheNextPlay) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  EXPECT_EQ(engine->customPlayer(), custom);
  listen("a");
  // While a custom player is set, every type, YouTube included, plays in it.
  for (const auto type : {OTVPlatformType::unknown, OTVPlatformType::videoYouTube, OTVPlatformType::videoOrvane}) {
    engine->play(kEngineStreamUrl, type);
    EXPECT_EQ(engine->playerView(), custom);
    EXPECT_EQ(custom->superview(), root);
  }
  // Each play after the first stops the current view loudly, even though the same view is played
  // again.
  EXPECT_EQ(custom->calls,
            (Strings{std::string("play ") + kEngineStreamUrl, "stop loud", std::string("play ") + kEngineStreamUrl,
                     "stop loud", std::string("play ") + kEngineStreamUrl}));
  // One stopped report per replacing play, and no system media player was made.
  EXPECT_EQ(journal, (Strings{"a stopped", "a stopped"}));
  EXPECT_TRUE(env.mediaPlayers().empty());

  // Taking the custom player away changes nothing until the next play.
  engine->setCustomPlayer(nullptr);
  EXPECT_EQ(engine->playerView(), custom);
  engine->play(kEngineStreamUrl);
  EXPECT_TRUE(std::dynamic_pointer_cast<OTVDefaultPlayerView>(engine->playerView()));
  // The next play takes the custom view out of the root and disconnects it from the engine.
  EXPECT_EQ(custom->superview(), nullptr);
  EXPECT_EQ(custom->playbackDelegate(), nullptr) << "a replaced view reaches the engine no more";
}

TEST_F(OTVPlayerEngineTest, ControlsTurnOffAndOnOnlyWhenTheValueChanges) {
  const auto first = engine->controlsLayer();
  // Setting the value it already has keeps the same layer.
  engine->setIsPlaybackControlsEnabled(true);
  EXPECT_EQ(engine->controlsLayer(), first);

  engine->setIsPlaybackControlsEnabled(false);
  EXPECT_FALSE(engine->isPlaybackControlsEnabled());
  // Switching controls off drops the layer and takes it out of the view tree, leaving the overlays
  // layer on top.
  EXPECT_EQ(engine->controlsLayer(), nullptr);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(root->subviews().back(), engine->getOverlaysLayer());
  engine->setIsPlaybackControlsEnabled(false);
  EXPECT_FALSE(engine->isPlaybackControlsEnabled());

  listen("host");
  // Switching them back on builds a new layer on top, sized to the root and given the engine.
  engine->setIsPlaybackControlsEnabled(true);
  const auto second = engine->controlsLayer();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(root->subviews().back(), second);
  EXPECT_EQ(second->frame(), root->bounds());
  EXPECT_EQ(second->playerEngine(), engine);

  // The new layer joined the list after the host's listener, and it hears reports; the removed
  // one left the list and hears nothing.
  console.clear();
  engine->play(kEngineStreamUrl);
  // The host's listener hears the three reports; the old layer gets none.
  EXPECT_EQ(journal, (Strings{"host buffering", "host ready", "host playing"}));
  EXPECT_TRUE(second->hasTimerForHidding());
  EXPECT_FALSE(first->hasTimerForHidding());
  EXPECT_EQ(first->alpha(), 0);
  // Three lines beyond the engine's own, one per report, so only one controls layer logs.
  EXPECT_EQ(console.lines().size() - engineLines().size(), 3u) << "one controls layer's lines";
}

TEST_F(OTVPlayerEngineTest, ControlsSwitchedOffAndOnLeaveNoLayerBehind) {
  std::vector<std::weak_ptr<otv::OTVPlayerControlsLayerView>> removed;
  for (int i = 0; i < 10; ++i) {
    removed.push_back(engine->controlsLayer());
    engine->setIsPlaybackControlsEnabled(false);
    engine->setIsPlaybackControlsEnabled(true);
  }
  // None of the ten removed layers survives; the console check below then shows exactly one layer
  // logging.
  for (const auto& layer : removed) EXPECT_TRUE(layer.expired());

  console.clear();
  engine->play(kEngineStreamUrl);
  EXPECT_EQ(console.lines(),
            (Strings{"OTVPlayerControlsLayerView: state=buffering", "OTVPlayerControlsLayerView: state=ready",
                     "OTVPlayerControlsLayerView: state=playing"}));
  EXPECT_TRUE(engine->controlsLayer()->hasTimerForHidding());
}

TEST_F(OTVPlayerEngineTest, ListenersHearEveryReportInRegistrationOrderBeforeTheStateLayerChanges) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  auto first = listen("first");
  listen("second");
  engine->addPlaybackDelegate(first);  // twice: hears everything twice
  engine->play(kEngineStreamUrl);

  const struct {
    OTVPlayerState state;
    // Playing and paused clear the state layer, and stopped shows the offline picture. Buffering,
    // ready (with the view set not ready) and unknown leave the earlier message.
    std::string shown;
  } cases[] = {
      {OTVPlayerState::buffering, "message before"},
      {OTVPlayerState::ready, "message before"},
      {OTVPlayerState::playing, "none"},
      {OTVPlayerState::paused, "none"},
      {OTVPlayerState::unknown, "message before"},
      {OTVPlayerState::stopped, "offline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(otv::caseName(c.state));
    engine->stateMessage("before");
    custom->setIsPlaybackReady(c.state != OTVPlayerState::ready);
    journal.clear();
    std::vector<std::string> shownToListeners;
    // Records what the state layer showed as the first listener heard each report; both hearings
    // see the earlier message, so the layer changes only after every listener.
    first->onState = [&](OTVPlayerState) { shownToListeners.push_back(stateShown()); };
    custom->changeState(c.state);
    const std::string name(otv::caseName(c.state));
    EXPECT_EQ(journal, (Strings{"first " + name, "second " + name, "first " + name}));
    EXPECT_EQ(shownToListeners, (Strings{"message before", "message before"}));
    EXPECT_EQ(stateShown(), c.shown);
  }

  journal.clear();
  engine->stateMessage("before");
  // Play-time reports reach listeners in the same order and leave the state layer alone.
  engine->playerView(*custom, 12.0f);
  EXPECT_EQ(journal, (Strings{"first time 12", "second time 12", "first time 12"}));
  EXPECT_EQ(stateShown(), "message before");
}

TEST_F(OTVPlayerEngineTest, AFailedStreamIsToldToEveryListenerBesidesItsStateAndChangesNoLayer) {
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  listen("a");
  listen("b");
  engine->stateMessage("before");
  // The media player's error reaches every listener as a failure with its text, while the state
  // layer and the layers stay as they were.
  player().setError("Not Found (404)");
  EXPECT_EQ(journal, (Strings{"a failed Not Found (404)", "b failed Not Found (404)"}));
  EXPECT_EQ(stateShown(), "message before");
  EXPECT_TRUE(layersShown());
}

TEST_F(OTVPlayerEngineTest, TheFirstPictureIsToldToEveryListenerAndChangesNoLayer) {
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  listen("a");
  listen("b");
  engine->stateMessage("before");
  const std::uint8_t pixels[16] = {};
  player().videoSink()->pushFrame(2, 2, 8, pixels);
  // The first-picture report only arrives once pending loop work runs.
  env.loop().runPending();
  EXPECT_EQ(journal, (Strings{"a first picture", "b first picture"}));
  EXPECT_EQ(stateShown(), "message before");
}

TEST_F(OTVPlayerEngineTest, AReportGoesToTheListenersAsTheyWereWhenItBegan) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  engine->play(kEngineStreamUrl);
  auto first = listen("first");
  listen("second");
  const auto late = std::make_shared<JournalListener>("late", journal);
  bool replaced = false;
  // During the first report, the first listener replaces the whole list; that report still reaches
  // second, and only the next one goes to late.
  first->onState = [&](OTVPlayerState) {
    // std::exchange lets the swap happen only once.
    if (std::exchange(replaced, true)) return;
    engine->removeAllPlaybackDelegates();
    engine->addPlaybackDelegate(late);
  };
  custom->changeState(OTVPlayerState::paused);
  EXPECT_EQ(journal, (Strings{"first paused", "second paused"}));
  journal.clear();
  custom->changeState(OTVPlayerState::unknown);
  EXPECT_EQ(journal, (Strings{"late unknown"}));
}

TEST_F(OTVPlayerEngineTest, TheEngineDoesNotKeepItsListenersAlive) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  engine->play(kEngineStreamUrl);
  auto gone = std::make_shared<JournalListener>("gone", journal);
  engine->addPlaybackDelegate(gone);
  listen("a");
  const std::weak_ptr<JournalListener> weak = gone;
  // The engine holds its listeners weakly: dropping the last strong reference destroys this one,
  // and the next report skips it.
  gone.reset();
  EXPECT_TRUE(weak.expired());
  custom->changeState(OTVPlayerState::paused);
  EXPECT_EQ(journal, Strings{"a paused"});
}

TEST_F(OTVPlayerEngineTest, StopTakesThePlayerViewAwayLoudlyHidesTheLayersAndSaysSo) {
  listen("a");
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  const std::weak_ptr<otv::OTVPlayerView> view = engine->playerView();
  journal.clear();
  engine->stop();
  EXPECT_EQ(journal, (Strings{"a stopped"}));
  // Stop releases the player view, not just detaches it.
  EXPECT_TRUE(view.expired());
  EXPECT_EQ(engine->playerView(), nullptr);
  EXPECT_EQ(engine->getPlayerState(), OTVPlayerState::unknown);
  EXPECT_TRUE(layersHidden());
  EXPECT_EQ(stateShown(), "message Stream is stopped");

  // Without a player view only the layers and the message change.
  engine->stateNone();
  // Without a view, a stop after stateNone shows the stopped message again.
  engine->stop();
  EXPECT_EQ(stateShown(), "message Stream is stopped");
  engine->stateOfflineCover();
  EXPECT_EQ(stateShown(), "offline");
  EXPECT_FALSE(engine->stateLayer()->messageLabel()->text().has_value()) << "the offline cover shows no text";
}

TEST_F(OTVPlayerEngineTest, TheStateOperationsPickThePresentation) {
  engine->stateLoading();
  EXPECT_EQ(stateShown(), "indicator");
  engine->stateMessage("Hello");
  EXPECT_EQ(stateShown(), "message Hello");
  // A message without text shows an empty label.
  engine->stateMessage(std::nullopt);
  EXPECT_EQ(stateShown(), "message ");
  engine->stateNone();
  EXPECT_EQ(stateShown(), "none");
  // Play, pause and a lost connection without a player view touch no view.
  engine->play();
  engine->pause();
  engine->playAfterLoosedNetworkConnection(false);
  engine->pauseWhileLooseNetworkConnection(false);
  EXPECT_EQ(stateShown(), "none");
  EXPECT_EQ(engine->playerView(), nullptr);
}

TEST_F(OTVPlayerEngineTest, AChannelPlayRemembersTheStreamShowsItsCoverAndTheLayers) {
  engine->stop();
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  console.clear();
  // The log drops the query and fragment, while the player gets the full address.
  engine->playWithM3u8(true, "http://127.0.0.1:9/live.m3u8?token=secret#t=1", kEngineCoverUrl,
                       OTVPlatformType::videoOrvane);
  EXPECT_EQ(stateShown(), std::string("cover ") + kEngineCoverUrl);
  EXPECT_TRUE(layersShown());
  // Passing true as the first argument marks the controls live and shows the badge.
  EXPECT_TRUE(engine->controlsLayer()->isLive());
  EXPECT_FALSE(engine->controlsLayer()->liveLabel()->isHidden());
  EXPECT_EQ(engineLines(), Strings{"play channelId: play url=http://127.0.0.1:9/live.m3u8"});
  EXPECT_EQ(custom->calls, Strings{"play http://127.0.0.1:9/live.m3u8?token=secret#t=1"});

  // Later bare play and pause calls go to the same custom view.
  engine->play();
  engine->pause();
  EXPECT_EQ(custom->calls.back(), "pause");
  EXPECT_EQ(custom->calls.at(custom->calls.size() - 2), "play");
}

TEST_F(OTVPlayerEngineTest, ALostConnectionStopsTheViewSilentlyAndTheReturnReplaysTheStreamSilently) {
  auto a = listen("a");
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  const std::weak_ptr<otv::OTVPlayerView> lost = engine->playerView();
  const auto lostPlayer = env.latestMediaPlayer();
  journal.clear();

  // The lost connection pauses the view, which reports only paused. The engine keeps the view in
  // place, shows the no-connection message and hides the layers.
  engine->pauseWhileLooseNetworkConnection(true);
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal, Strings(journal.size(), "a paused")) << "paused, and no stopped";
  EXPECT_EQ(engine->playerView(), lost.lock()) << "the view stays in place";
  EXPECT_EQ(lostPlayer->calls().back(), "pause");
  EXPECT_EQ(stateShown(), "message No internet connection");
  EXPECT_TRUE(layersHidden());

  journal.clear();
  // The return replays the remembered stream in a new view; the lost view is dropped with no
  // stopped report.
  engine->playAfterLoosedNetworkConnection(true);
  EXPECT_TRUE(lost.expired());
  const auto& views = a->views;
  EXPECT_EQ(journal, (Strings{"a buffering", "a ready", "a playing"})) << "no stopped from the lost view";
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(views.back(), engine->playerView().get());
  // The new media player gets the remembered stream, and the live flag carries over.
  EXPECT_EQ(player().calls(), (Strings{std::string("item ") + kEngineStreamUrl, "play"}));
  EXPECT_TRUE(layersShown());
  EXPECT_TRUE(engine->controlsLayer()->isLive());
}

TEST_F(OTVPlayerEngineTest, ACustomViewStoppedByALostConnectionIsReplacedSilentlyButAStopIsHeard) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  listen("a");
  engine->playWithM3u8(false, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::unknown);
  engine->pauseWhileLooseNetworkConnection(true);
  engine->playAfterLoosedNetworkConnection(true);
  engine->pauseWhileLooseNetworkConnection(true);
  engine->stop();
  const std::string play = std::string("play ") + kEngineStreamUrl;
  // Each lost connection pauses the view and then stops it silently, and the return replaces that
  // view with another silent stop. Only the explicit stop is loud, and only it is heard.
  EXPECT_EQ(custom->calls,
            (Strings{play, "pause", "stop silent", "stop silent", play, "pause", "stop silent", "stop loud"}));
  EXPECT_EQ(journal, (Strings{"a stopped"}));
}

TEST_F(OTVPlayerEngineTest, TheReturnBeforeAnyChannelPlayPlaysTheEmptyAddress) {
  engine->play(kEngineStreamUrl);
  console.clear();
  engine->playAfterLoosedNetworkConnection(true);
  // With no channel play remembered, the return plays an empty address: the log shows an empty URL
  // and the system view refuses it.
  EXPECT_EQ(engineLines(), (Strings{"play channelId: play url=",
                                    "OTVDefaultPlayerView: playback failed: refused a stream address: not absolute"}));
  EXPECT_EQ(stateShown(), "cover ") << "an empty cover address: a black cover";
  // Nothing set the live flag, so the controls are not live.
  EXPECT_FALSE(engine->controlsLayer()->isLive());
  EXPECT_TRUE(player().calls().empty()) << "the empty address is no URL: the view refuses it";
}

TEST_F(OTVPlayerEngineTest, TheViewBeingReplacedIsHeardStoppingBeforeTheNewPlayBegins) {
  auto a = listen("a");
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  const otv::OTVPlayerView* old = engine->playerView().get();
  journal.clear();
  a->views.clear();
  std::vector<std::string> linesAtStop;
  std::vector<std::string> shownAtStop;
  // Captures the log and the state layer at the moment the old view reports stopped.
  a->onState = [&](OTVPlayerState state) {
    if (state != OTVPlayerState::stopped) return;
    linesAtStop = engineLines();
    shownAtStop.push_back(stateShown());
  };
  console.clear();
  engine->playWithM3u8(true, "http://127.0.0.1:9/next.m3u8", kEngineCoverUrl, OTVPlatformType::videoOrvane);
  ASSERT_EQ(journal, (Strings{"a stopped", "a buffering", "a ready", "a playing"}));
  EXPECT_EQ(a->views.front(), old);
  // The old view stops before the new channel play logs anything, and the state layer still shows
  // none at that point.
  EXPECT_TRUE(linesAtStop.empty()) << "nothing of the new play had begun";
  EXPECT_EQ(shownAtStop, Strings{"none"});
  EXPECT_EQ(engine->playerView().get(), a->views.back());
}

TEST_F(OTVPlayerEngineTest, TheNewCoverShowsUntilTheNewViewPlays) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  // The custom player is set only after the first play, so the second play replaces a system view.
  engine->setCustomPlayer(custom);
  engine->playWithM3u8(true, "http://127.0.0.1:9/next.m3u8", "http://127.0.0.1:9/next.png",
                       OTVPlatformType::videoOrvane);
  EXPECT_EQ(stateShown(), "cover http://127.0.0.1:9/next.png") << "not the old view's offline cover";
  custom->changeState(OTVPlayerState::ready);
  custom->changeState(OTVPlayerState::playing);
  EXPECT_EQ(stateShown(), "none");
}

TEST_F(OTVPlayerEngineTest, AListenerMayStopTheEngineWhileAViewReportsItsStop) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  engine->play(kEngineStreamUrl);
  auto a = listen("a");
  // A listener that stops the engine while hearing the stop report: there is still only one
  // stopped report, and the outcome matches a plain stop.
  a->onState = [&](OTVPlayerState state) {
    if (state == OTVPlayerState::stopped) engine->stop();
  };
  engine->stop();
  EXPECT_EQ(journal, (Strings{"a stopped"}));
  EXPECT_EQ(custom->calls.back(), "stop loud");
  EXPECT_EQ(stateShown(), "message Stream is stopped");
}

TEST_F(OTVPlayerEngineTest, WhatAListenerShowsDuringAReportIsNotUndoneByIt) {
  const struct {
    const char* name;
    std::function<void(OTVPlayerEngine&)> react;
    std::string shown;
  } cases[] = {
      {"stop", [](OTVPlayerEngine& e) { e.stop(); }, "message Stream is stopped"},
      {"new play",
       [](OTVPlayerEngine& e) {
         e.playWithM3u8(true, "http://127.0.0.1:9/next.m3u8", "http://127.0.0.1:9/next.png",
                        OTVPlatformType::videoOrvane);
       },
       "cover http://127.0.0.1:9/next.png"},
      {"message", [](OTVPlayerEngine& e) { e.stateMessage("Hello"); }, "message Hello"},
      {"nothing", [](OTVPlayerEngine&) {}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto custom = std::make_shared<ScriptedPlayerView>();
    engine->setCustomPlayer(custom);
    engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
    auto host = listen(c.name);
    bool reacted = false;
    host->onState = [&](OTVPlayerState state) {
      // Reacts on the first playing report only, so the reaction runs once per round.
      if (state != OTVPlayerState::playing || std::exchange(reacted, true)) return;
      c.react(*engine);
    };
    custom->setIsPlaybackReady(true);
    custom->changeState(OTVPlayerState::playing);
    EXPECT_TRUE(reacted);
    EXPECT_EQ(stateShown(), c.shown);
    // Removes this round's listener so it cannot react in the next round.
    engine->removeAllPlaybackDelegates();
  }
}

TEST_F(OTVPlayerEngineTest, AListenerMayLetTheEngineGoDuringAReport) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  engine->play(kEngineStreamUrl);
  const std::weak_ptr<OTVPlayerEngine> weak = engine;
  auto a = listen("a");
  listen("b");
  // Drops the fixture's strong reference during the report; b still hears it, and the engine then
  // goes with all its layers.
  a->onState = [&](OTVPlayerState) { engine.reset(); };
  custom->setIsPlaybackReady(true);
  custom->changeState(OTVPlayerState::playing);
  EXPECT_EQ(journal, (Strings{"a playing", "b playing"}));
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(root->subviews(), std::vector<std::shared_ptr<View>>{hostView});
}

TEST_F(OTVPlayerEngineTest, AReleasedEngineGoesAwayWithItsViewsAndStopsItsPlayerUnheard) {
  listen("a");
  engine->playWithM3u8(true, kEngineStreamUrl, kEngineCoverUrl, OTVPlatformType::videoOrvane);
  const std::weak_ptr<OTVPlayerEngine> weak = engine;
  const std::weak_ptr<View> view = engine->playerView();
  const std::weak_ptr<View> state = engine->stateLayer();
  const std::weak_ptr<View> overlays = engine->getOverlaysLayer();
  const std::weak_ptr<View> controls = engine->controlsLayer();
  const std::weak_ptr<platform::media::FakeMediaPlayer> media = env.latestMediaPlayer();
  journal.clear();

  engine.reset();
  // Releasing the engine frees the player view, all three layers and the media player, reports
  // nothing, and leaves only hostView in the root.
  loop->runPending();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(view.expired());
  EXPECT_TRUE(state.expired());
  EXPECT_TRUE(overlays.expired());
  EXPECT_TRUE(controls.expired());
  EXPECT_TRUE(media.expired());
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(root->subviews(), std::vector<std::shared_ptr<View>>{hostView});
}

TEST_F(OTVPlayerEngineTest, AReleasedEngineLetsGoOfItsCustomViewsListener) {
  auto custom = std::make_shared<ScriptedPlayerView>();
  engine->setCustomPlayer(custom);
  listen("a");
  engine->play(kEngineStreamUrl);
  // The custom view is stopped loudly, taken out of the root and disconnected, and no listener
  // hears it.
  engine.reset();
  EXPECT_EQ(custom->calls.back(), "stop loud");
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(custom->superview(), nullptr);
  EXPECT_EQ(custom->playbackDelegate(), nullptr);
}

TEST_F(OTVPlayerEngineTest, TheControlsDriveTheEngine) {
  engine->play(kEngineStreamUrl);
  // The controls layer calls the engine directly: play/pause while playing pauses, and stop
  // removes the view and shows the stopped message.
  engine->controlsLayer()->playPauseButtonTapped();
  EXPECT_EQ(engine->getPlayerState(), OTVPlayerState::paused);
  engine->controlsLayer()->stopButtonTapped();
  EXPECT_EQ(engine->playerView(), nullptr);
  EXPECT_EQ(stateShown(), "message Stream is stopped");
}

}  // namespace
}  // namespace otvtest
