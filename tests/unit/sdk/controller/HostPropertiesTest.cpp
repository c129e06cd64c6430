#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OrvaneTV.h"
#include "Services/PlayerEngine/Layers/OTVPlayerControlsLayerView.h"
#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::ui::View;

std::size_t controlsLayers(const View& view) {
  std::size_t count = 0;
  for (const auto& subview : view.subviews()) {
    if (std::dynamic_pointer_cast<otv::OTVPlayerControlsLayerView>(subview)) ++count;
  }
  return count;
}

using HostPropertiesTest = ControllerFixture;

TEST_F(HostPropertiesTest, NothingIsBuiltBeforeAContainerViewAndSettingNoneChangesNothing) {
  EXPECT_EQ(controller->containerView(), nullptr);
  controller->setContainerView(nullptr);
  EXPECT_EQ(controller->containerView(), nullptr);
  attach();
  const auto layers = container->subviews();
  EXPECT_EQ(layers.size(), 3u);
  controller->setContainerView(nullptr);
  EXPECT_EQ(controller->containerView(), container);
  EXPECT_EQ(container->subviews(), layers);
}

TEST_F(HostPropertiesTest, PlaybackControlsAreShownUnlessTheHostTurnsThemOffBeforeOrAfterTheContainer) {
  EXPECT_TRUE(controller->isPlaybackControlsEnabled());
  attach();
  EXPECT_TRUE(controller->isPlaybackControlsEnabled());
  EXPECT_EQ(controlsLayers(*container), 1u);

  controller->setIsPlaybackControlsEnabled(false);
  EXPECT_FALSE(controller->isPlaybackControlsEnabled());
  EXPECT_EQ(controlsLayers(*container), 0u);

  // The flag carries over to the player built on the next container view.
  auto second = std::make_shared<View>(platform::ui::Rect{0, 0, 320, 180});
  attach(second);
  EXPECT_EQ(controlsLayers(*second), 0u);
  EXPECT_FALSE(controller->isPlaybackControlsEnabled());
}

TEST_F(HostPropertiesTest, ControlsSwitchedOffAndOnLeaveNoLayerListeningBehind) {
  attach();
  std::vector<std::weak_ptr<View>> removed;
  for (int i = 0; i < 10; ++i) {
    for (const auto& subview : container->subviews()) {
      if (std::dynamic_pointer_cast<otv::OTVPlayerControlsLayerView>(subview)) removed.push_back(subview);
    }
    controller->setIsPlaybackControlsEnabled(false);
    controller->setIsPlaybackControlsEnabled(true);
  }
  settle();
  ASSERT_EQ(removed.size(), 10u);
  for (const auto& layer : removed) EXPECT_TRUE(layer.expired());
  EXPECT_EQ(controlsLayers(*container), 1u);

  log.clear();
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  settle();
  const auto controlsLines = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.rfind("OTVPlayerControlsLayerView:", 0) == 0;
  });
  EXPECT_EQ(controlsLines, 3) << "buffering, ready and playing, heard by one layer";
}

TEST_F(HostPropertiesTest, AFlagSetBeforeTheContainerReachesThePlayer) {
  controller->setIsPlaybackControlsEnabled(false);
  attach();
  EXPECT_EQ(controlsLayers(*container), 0u);
  EXPECT_FALSE(controller->isPlaybackControlsEnabled());
}

TEST_F(HostPropertiesTest, ACustomPlayerNeedsTheContainerViewAndServesTheNextPlay) {
  auto early = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(early);
  attach();
  EXPECT_EQ(controller->customPlayer(), nullptr);

  auto player = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(player);
  EXPECT_EQ(controller->customPlayer(), player);
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  EXPECT_EQ(player->calls, Strings{"play http://media.test/alone/index.m3u8"});
  EXPECT_TRUE(early->calls.empty());
  EXPECT_TRUE(env.mediaPlayers().empty());
}

TEST_F(HostPropertiesTest, StatesAndPlayTimesReachTheHostInOrder) {
  attach();
  auto player = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(player);
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  host->calls.clear();
  player->changeState(otv::OTVPlayerState::buffering);
  player->start();
  player->reportTime(1.5f);
  player->reportTime(2.5f);
  controller->pause();
  EXPECT_EQ(host->calls,
            (Strings{"state buffering", "state ready", "state playing", "time 1.5", "time 2.5", "state paused"}));

  // Without a host delegate the reports go nowhere.
  controller->setPlaybackDelegate(nullptr);
  EXPECT_EQ(controller->playbackDelegate(), nullptr);
  controller->play();
  player->reportTime(3.0f);
  EXPECT_EQ(host->calls.size(), 6u);
}

TEST_F(HostPropertiesTest, ASecondContainerViewRetiresThePreviousPlayerEntirely) {
  attach();
  auto player = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(player);
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  player->start();
  std::vector<std::weak_ptr<View>> oldLayers;
  for (const auto& subview : container->subviews()) {
    if (subview != player) oldLayers.push_back(subview);
  }
  ASSERT_EQ(oldLayers.size(), 3u);
  host->calls.clear();
  player->calls.clear();

  auto second = std::make_shared<View>(platform::ui::Rect{0, 0, 320, 180});
  attach(second);
  EXPECT_EQ(controller->containerView(), second);
  // The old player was stopped without telling anyone, and its layers are gone with it.
  EXPECT_EQ(player->calls, Strings{"stop"});
  EXPECT_TRUE(host->calls.empty());
  EXPECT_TRUE(container->subviews().empty());
  for (const auto& layer : oldLayers) EXPECT_TRUE(layer.expired());
  EXPECT_EQ(second->subviews().size(), 3u);
  EXPECT_EQ(controller->customPlayer(), nullptr);

  // The new player works and reports to the host.
  auto next = std::make_shared<HostPlayerView>();
  controller->setCustomPlayer(next);
  controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
  next->start();
  EXPECT_EQ(host->calls, (Strings{"state ready", "state playing"}));
}

TEST_F(HostPropertiesTest, LettingTheControllerGoTearsItsPlayerDown) {
  attach();
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  std::weak_ptr<otv::OTVPlayerController> weak = controller;
  controller.reset();
  settle();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(container->subviews().empty());
}

TEST(OrvaneTV, PlayerAlwaysGivesTheOneControllerOfTheOneEntryObject) {
  TestEnvironment env;
  auto entry = otv::OrvaneTV::prepare();
  ASSERT_NE(entry, nullptr);
  auto player = otv::OrvaneTV::player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(otv::OrvaneTV::player(), player);
  EXPECT_EQ(otv::OrvaneTV::prepare(), entry);
  EXPECT_EQ(env.reachability().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVPlayerController>(player), nullptr);
}

TEST(OTVPlayerError, EqualByCaseAndHashedByPosition) {
  using otv::OTVPlayerError;
  const std::hash<OTVPlayerError> hash;
  EXPECT_EQ(OTVPlayerError::badServerResponse, OTVPlayerError::badServerResponse);
  EXPECT_NE(OTVPlayerError::badServerResponse, OTVPlayerError::channelIsOffline);
  EXPECT_NE(OTVPlayerError::badServerResponse, OTVPlayerError::noInternetConnection);
  EXPECT_EQ(hash(OTVPlayerError::channelIsOffline), 0u);
  EXPECT_EQ(hash(OTVPlayerError::badServerResponse), 1u);
  EXPECT_EQ(hash(OTVPlayerError::noInternetConnection), 2u);
}

}  // namespace
}  // namespace otvtest
