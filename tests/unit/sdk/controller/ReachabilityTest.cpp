#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::net::ConnectionKind;
using platform::net::ReachabilityStatus;

class ReachabilityTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
    controller->setCustomPlayer(player);
    host->calls.clear();
  }
  void setNetwork(ReachabilityStatus status) {
    env.latestReachability()->setStatus(status);
    settle();
  }
  /// Plays the channel c1 and lets its stream start.
  void playChannel() {
    serveChannel("c1", StreamSpec{});
    controller->play("c1");
    settle();
    player->start();
    player->calls.clear();
    host->calls.clear();
  }

  std::shared_ptr<HostPlayerView> player = std::make_shared<HostPlayerView>();
};

TEST_F(ReachabilityTest, TheMonitorWatchesTheRestApisHostAndEveryChangeIsLoggedToldAndAsked) {
  ASSERT_EQ(env.reachability().size(), 1u);
  EXPECT_EQ(env.reachability().front().host, "api.test");
  setNetwork(ReachabilityStatus::undetermined());
  setNetwork(ReachabilityStatus::notReachable());
  setNetwork(ReachabilityStatus::reachable(ConnectionKind::cellular));
  EXPECT_EQ(host->calls, (Strings{"reachable", "asked", "not reachable", "asked", "reachable", "asked"}));
  EXPECT_TRUE(log.contains("Network Status Changed: undetermined"));
  EXPECT_TRUE(log.contains("Network Status Changed: notReachable"));
  EXPECT_TRUE(log.contains("Network Status Changed: reachable(cellular)"));
}

// A loss while the stream plays, then the network's return, by the host's answer.
struct LossAndReturn {
  std::string name;
  std::optional<bool> resume;  // none: no host delegate
  Strings afterLoss;           // what the player view is asked
  std::string shownAfterLoss;
  Strings afterReturn;
};

void PrintTo(const LossAndReturn& row, std::ostream* out) { *out << row.name; }

class LossAndReturnTest : public ReachabilityTest, public ::testing::WithParamInterface<LossAndReturn> {};

TEST_P(LossAndReturnTest, ALossPausesOrStopsByTheHostsAnswerAndOnlyAPauseComesBack) {
  const auto& row = GetParam();
  if (row.resume) {
    host->resume = *row.resume;
  } else {
    controller->setPlaybackDelegate(nullptr);
  }
  playChannel();

  setNetwork(ReachabilityStatus::notReachable());
  EXPECT_EQ(player->calls, row.afterLoss);
  EXPECT_EQ(shown(), row.shownAfterLoss);
  player->calls.clear();

  setNetwork(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  EXPECT_EQ(player->calls, row.afterReturn);
}

INSTANTIATE_TEST_SUITE_P(
    HostAnswers, LossAndReturnTest,
    ::testing::Values(
        LossAndReturn{"HostAgrees", true, {"pause", "stop silent"}, "message No internet connection",
                      {"stop silent", "play http://media.test/live/index.m3u8"}},
        LossAndReturn{"HostRefuses", false, {"stop"}, "message Stream is stopped", {}},
        LossAndReturn{"NoHost", std::nullopt, {"stop"}, "message Stream is stopped", {}}),
    [](const ::testing::TestParamInfo<LossAndReturn>& info) { return info.param.name; });

TEST_F(ReachabilityTest, AStreamTheHostPausedIsNotResumedByTheNetwork) {
  host->resume = true;
  playChannel();
  controller->pause();
  player->calls.clear();
  setNetwork(ReachabilityStatus::notReachable());
  setNetwork(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  EXPECT_TRUE(player->calls.empty());
  EXPECT_EQ(host->calls, (Strings{"state paused", "not reachable", "asked", "reachable", "asked"}));
}

TEST_F(ReachabilityTest, AnUndeterminedReturnResumesAndASecondReturnDoesNothingMore) {
  host->resume = true;
  playChannel();
  setNetwork(ReachabilityStatus::notReachable());
  player->calls.clear();
  setNetwork(ReachabilityStatus::undetermined());
  EXPECT_EQ(player->calls, (Strings{"stop silent", "play http://media.test/live/index.m3u8"}));
  player->start();
  player->calls.clear();
  setNetwork(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  EXPECT_TRUE(player->calls.empty());
}

TEST_F(ReachabilityTest, AStreamPlayedByUrlAloneResumesThatUrl) {
  host->resume = true;
  playChannel();
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  player->start();
  player->calls.clear();
  setNetwork(ReachabilityStatus::notReachable());
  player->calls.clear();
  setNetwork(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  EXPECT_EQ(player->calls, (Strings{"stop silent", "play http://media.test/alone/index.m3u8"}));
}

TEST_F(ReachabilityTest, ALossWhileNotPlayingOnlyTellsAndAsks) {
  host->resume = false;
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  player->changeState(otv::OTVPlayerState::ready);
  player->calls.clear();
  host->calls.clear();
  setNetwork(ReachabilityStatus::notReachable());
  EXPECT_TRUE(player->calls.empty());
  EXPECT_EQ(host->calls, (Strings{"not reachable", "asked"}));
}

TEST(PlayerControllerReachability, WithoutAMonitorAChannelPlaysWithoutTheGate) {
  TestEnvironment env;
  HostSettings settings;
  settings.setApiHost("http://api.test");
  platform::runtime::ScopedService noMonitors{platform::net::ReachabilityMonitor::service(),
                                              std::make_shared<platform::net::ReachabilityMonitor::Factory>()};
  auto controller = otv::OTVPlayerController::make();
  env.http().script("http://api.test/channels/c1",
                    platform::net::FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump()));
  controller->play("c1");
  env.loop().runPending();
  EXPECT_EQ(env.databaseServer().listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
}

}  // namespace
}  // namespace otvtest
