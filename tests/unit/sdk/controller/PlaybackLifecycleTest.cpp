#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::net::FakeHttpClient;

class PlaybackLifecycleTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
  }
  Strings playedItems() {
    Strings items;
    for (const auto& call : mediaCalls()) {
      if (call.rfind("item http", 0) == 0) items.push_back(call.substr(5));
    }
    return items;
  }
};

TEST_F(PlaybackLifecycleTest, StopEndsTheWatchesAndThePresenceAndForgetsTheChannel) {
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  ASSERT_EQ(viewers("c1", "s1").size(), 1u);
  host->calls.clear();

  controller->stop();
  settle();
  EXPECT_TRUE(listenedPaths().empty());
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_EQ(shown(), "message Stream is stopped");
  // A link tap now counts nothing: no channel is stored.
  controller->requiredToOpenUrl(otv::OTVOverlay{}, *platform::foundation::Url::parse("http://shop.test/"));
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});

  controller->stop();
  settle();
  EXPECT_EQ(shown(), "message Stream is stopped");
  EXPECT_TRUE(listenedPaths().empty());
}

TEST_F(PlaybackLifecycleTest, StopEndsTheLiveStatusWatchOfAFailedPlayUnderItsOwnId) {
  env.http().script(channelUrl("c1"), FakeHttpClient::Reply::status(500));
  controller->play("c1");
  settle();
  EXPECT_EQ(listenedPaths(), std::set<std::string>{"/channels/c1/live"});
  controller->stop();
  settle();
  EXPECT_TRUE(listenedPaths().empty());
}

TEST_F(PlaybackLifecycleTest, AWatchStartedUnderThePlayedIdEndsUnderItEvenWhenTheRecordNamesAnother) {
  env.http().script(channelUrl("alias"),
                    FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump()));
  controller->play("alias");
  settle();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/alias/live", "/channels/alias/overlays"}));
  controller->stop();
  settle();
  EXPECT_TRUE(listenedPaths().empty());
}

TEST_F(PlaybackLifecycleTest, AnAnswerThatArrivesAfterANewerPlayChangesNothing) {
  env.http().script(channelUrl("c1"), FakeHttpClient::Reply::hold());
  serveChannel("c2", StreamSpec{.id = "s2", .src = "http://media.test/two/index.m3u8"});
  controller->play("c1");
  settle();
  controller->play("c2");
  settle();
  ASSERT_TRUE(env.http().completeHeld(channelUrl("c1"), FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump())));
  settle();

  EXPECT_EQ(playedItems(), Strings{"http://media.test/two/index.m3u8"});
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_EQ(viewers("c2", "s2").size(), 1u);
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});
  const Strings urls = requestedUrls();
  EXPECT_EQ(std::count(urls.begin(), urls.end(), configurationUrl("c1")), 0);
}

TEST_F(PlaybackLifecycleTest, TheLiveStatusWatchStartsOnlyOnceThePlaysOwnRequestHasSettled) {
  env.http().script(channelUrl("c1"), FakeHttpClient::Reply::hold());
  env.http().script(channelUrl("c2"), FakeHttpClient::Reply::hold());
  controller->play("c1");
  settle();
  EXPECT_TRUE(listenedPaths().empty());
  controller->play("c2");
  settle();
  EXPECT_TRUE(listenedPaths().empty());
  ASSERT_TRUE(
      env.http().completeHeld(channelUrl("c2"), FakeHttpClient::Reply::status(200, channelJson("c2", StreamSpec{}).dump())));
  settle();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_EQ(playedItems(), Strings{"http://media.test/live/index.m3u8"});
  // The first play's late answer starts nothing.
  ASSERT_TRUE(
      env.http().completeHeld(channelUrl("c1"), FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump())));
  settle();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_EQ(playedItems(), Strings{"http://media.test/live/index.m3u8"});
}

TEST_F(PlaybackLifecycleTest, AnAnswerThatArrivesAfterStopChangesNothing) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failure" : "success");
    env.http().script(channelUrl("c1"), FakeHttpClient::Reply::hold());
    controller->play("c1");
    settle();
    controller->stop();
    settle();
    host->calls.clear();
    const auto reply = fails ? FakeHttpClient::Reply::status(404)
                             : FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump());
    ASSERT_TRUE(env.http().completeHeld(channelUrl("c1"), reply));
    settle();
    EXPECT_TRUE(playedItems().empty());
    EXPECT_TRUE(listenedPaths().empty());
    EXPECT_TRUE(host->calls.empty());
    EXPECT_TRUE(analyticsEvents().empty());
    EXPECT_EQ(shown(), "message Stream is stopped");
  }
}

TEST_F(PlaybackLifecycleTest, ANewChannelPlayEndsTheFeedTheWatchAndThePresenceOfThePreviousOne) {
  serveChannel("c1", StreamSpec{});
  serveChannel("c2", StreamSpec{.id = "s2"});
  controller->play("c1");
  settle();
  ASSERT_EQ(viewers("c1", "s1").size(), 1u);
  controller->play("c2");
  settle();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_EQ(viewers("c2", "s2").size(), 1u);
}

TEST_F(PlaybackLifecycleTest, AFailedPlayKeepsThePreviousStreamPlayingAndClearsTheStateLayer) {
  serveChannel("c1", StreamSpec{});
  env.http().script(channelUrl("bad"), FakeHttpClient::Reply::status(404));
  controller->play("c1");
  settle();
  controller->play("bad");
  settle();
  EXPECT_EQ(playedItems(), Strings{"http://media.test/live/index.m3u8"});
  EXPECT_EQ(shown(), "none");
  // The stored channel is still the first one: its configuration is asked for again.
  const Strings urls = requestedUrls();
  EXPECT_EQ(std::count(urls.begin(), urls.end(), configurationUrl("c1")), 2);
  EXPECT_EQ(listenedPaths(), std::set<std::string>{"/channels/bad/live"});
}

TEST_F(PlaybackLifecycleTest, AStreamUrlPlaysAloneAndLeavesTheChannelAsItWas) {
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  EXPECT_EQ(playedItems(), Strings{"http://media.test/live/index.m3u8"});
  const auto requests = env.http().requests().size();
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  settle();
  // A new player view (with a media player of its own) plays the URL.
  EXPECT_EQ(playedItems(), Strings{"http://media.test/alone/index.m3u8"});
  EXPECT_EQ(env.http().requests().size(), requests);
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
  EXPECT_EQ(viewers("c1", "s1").size(), 1u);
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});
}

// What a host may do from inside its failure callback: fall back to a stream URL, or try another
// channel (whose answer is still on its way). The failed play's remaining steps undo neither.
class RetryFromFailureTest : public PlaybackLifecycleTest,
                             public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(RetryFromFailureTest, APlayTheHostBeginsFromItsFailureCallbackIsNotUndone) {
  const auto [offline, toChannel] = GetParam();
  if (offline) {
    serveChannel("c1", std::nullopt);
  } else {
    env.http().script(channelUrl("c1"), FakeHttpClient::Reply::status(404));
  }
  env.http().script(channelUrl("c2"), FakeHttpClient::Reply::hold());
  host->onFail = [this, toChannel = toChannel](otv::OTVPlayerError) {
    host->onFail = nullptr;
    if (toChannel) {
      controller->play("c2");
    } else {
      controller->playWithStreamUrl("http://media.test/fallback/index.m3u8");
    }
  };
  controller->play("c1");
  settle();

  if (toChannel) {
    EXPECT_EQ(shown(), "loading");
    EXPECT_EQ(env.http().heldUrls(), Strings{channelUrl("c2")});
  } else {
    EXPECT_EQ(playedItems(), Strings{"http://media.test/fallback/index.m3u8"});
    EXPECT_EQ(host->calls.back(), "state playing");
    EXPECT_EQ(shown(), "none");
  }
  // The failed play's last step (the configuration request and the live-status watch) is stale
  // as well; a newer channel play watches its own channel once its own request has settled.
  const Strings urls = requestedUrls();
  EXPECT_EQ(std::count(urls.begin(), urls.end(), configurationUrl("c1")), 0);
  EXPECT_TRUE(listenedPaths().empty());
  if (toChannel) {
    ASSERT_TRUE(env.http().completeHeld(channelUrl("c2"), FakeHttpClient::Reply::status(404)));
    settle();
    EXPECT_EQ(listenedPaths(), std::set<std::string>{"/channels/c2/live"});
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, RetryFromFailureTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "Offline" : "BadResponse") + "To" +
                                  (std::get<1>(info.param) ? "Channel" : "StreamUrl");
                         });

// The system player reports its start from inside the channel's play; a host that stops there
// ends the channel play, and the rest of its answer starts nothing.
TEST_F(PlaybackLifecycleTest, AStopFromTheHostsStateCallbackWhileTheStreamStartsEndsTheChannelPlay) {
  serveChannel("c1", StreamSpec{});
  host->onState = [this](otv::OTVPlayerState state) {
    if (state != otv::OTVPlayerState::playing) return;
    host->onState = nullptr;
    controller->stop();
  };
  controller->play("c1");
  settle();
  EXPECT_TRUE(listenedPaths().empty());
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_TRUE(analyticsEvents().empty());
  EXPECT_EQ(shown(), "message Stream is stopped") << "the report the stop came from does not clear it";
}

TEST_F(PlaybackLifecycleTest, AChannelPlayTheHostBeginsWhenToldOfAStopStands) {
  serveChannel("c1", StreamSpec{});
  serveChannel("c2", StreamSpec{.id = "s2", .src = "http://media.test/two/index.m3u8"});
  controller->play("c1");
  settle();
  host->onState = [this](otv::OTVPlayerState state) {
    if (state != otv::OTVPlayerState::stopped) return;
    host->onState = nullptr;
    controller->play("c2", "http://media.test/override/index.m3u8", std::nullopt);
  };
  controller->stop();
  settle();
  EXPECT_EQ(playedItems(), Strings{"http://media.test/override/index.m3u8"});
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_EQ(viewers("c2", "s2").size(), 1u);
}

TEST_F(PlaybackLifecycleTest, AFailedStreamKeepsItsStatesAndIsToldToTheHost) {
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  host->calls.clear();
  env.latestMediaPlayer()->failCurrentItem("Not Found (404)");
  settle();
  EXPECT_EQ(host->calls,
            (Strings{"fail badServerResponse: The stream could not be played: Not Found (404)", "state paused"}));
}

TEST_F(PlaybackLifecycleTest, AHostMayFallBackToAnotherStreamWhenToldOfAFailedOne) {
  controller->playWithStreamUrl("http://media.test/dead/index.m3u8");
  settle();
  host->calls.clear();
  host->onFail = [this](otv::OTVPlayerError) {
    host->onFail = nullptr;
    controller->playWithStreamUrl("http://media.test/fallback/index.m3u8");
  };
  env.latestMediaPlayer()->failCurrentItem("Not Found (404)");
  settle();
  EXPECT_EQ(host->calls, (Strings{"fail badServerResponse: The stream could not be played: Not Found (404)",
                                  "state stopped", "state buffering", "state ready", "state playing"}));
  EXPECT_EQ(playedItems(), Strings{"http://media.test/fallback/index.m3u8"});
}

TEST_F(PlaybackLifecycleTest, PlayAndPauseActOnTheCurrentPlayerView) {
  auto player = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(player);
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  player->start();
  controller->pause();
  controller->play();
  EXPECT_EQ(player->calls, (Strings{"play http://media.test/alone/index.m3u8", "pause", "play"}));
}

TEST(PlayerControllerWithoutContainer, PlayPauseAndStopNeedNoContainerView) {
  TestEnvironment env;
  auto controller = otv::OTVPlayerController::make();
  controller->play();
  controller->pause();
  controller->stop();
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  env.loop().runPending();
  EXPECT_TRUE(env.mediaPlayers().empty());
}

}  // namespace
}  // namespace otvtest
