#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using otv::OTVPlayerController;

// A channel played in the host's own player view, which reports nothing until the test says so:
// the stream is still starting.
class StartupHoldTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
    controller->setCustomPlayer(player);
    serveChannel("c1", StreamSpec{});
    serveChannel("c2", StreamSpec{.id = "s2", .src = "http://media.test/two/index.m3u8"});
  }

  // What the start-up work of channel `id` (stream `stream`) left behind: presence, view events
  // and configuration requests.
  struct Startup {
    std::size_t viewers;
    std::size_t events;
    long configurations;
    bool operator==(const Startup&) const = default;
    friend void PrintTo(const Startup& startup, std::ostream* out) {
      *out << startup.viewers << " viewers, " << startup.events << " events, " << startup.configurations
           << " configuration requests";
    }
  };
  Startup startup(const std::string& id = "c1", const std::string& stream = "s1") {
    const Strings urls = requestedUrls();
    return {viewers(id, stream).size(), analyticsEvents().size(),
            std::count(urls.begin(), urls.end(), configurationUrl(id))};
  }

  std::shared_ptr<HostPlayerView> player = std::make_shared<HostPlayerView>();
};

constexpr double kHold = OTVPlayerController::kStartupHoldSeconds;

// What ends the wait for the stream's start.
struct Release {
  const char* name;
  std::function<void(HostPlayerView&, platform::runtime::ManualRunLoop&)> act;
};

void PrintTo(const Release& release, std::ostream* out) { *out << release.name; }

const Release kReleases[] = {
    {"Playing", [](HostPlayerView& view, platform::runtime::ManualRunLoop&) { view.start(); }},
    {"Paused", [](HostPlayerView& view, platform::runtime::ManualRunLoop&) { view.pause(); }},
    {"Failed", [](HostPlayerView& view, platform::runtime::ManualRunLoop&) { view.reportFailure("no playlist"); }},
    {"TimeOut", [](HostPlayerView&, platform::runtime::ManualRunLoop& loop) { loop.advance(kHold); }},
};

class StartupReleaseTest : public StartupHoldTest, public ::testing::WithParamInterface<Release> {};

TEST_P(StartupReleaseTest, WorkTheFirstPictureDoesNotNeedWaitsUntilTheStreamStarts) {
  controller->play("c1");
  settle();
  // The stream starts with the answer; the rest waits.
  EXPECT_EQ(player->calls, Strings{"play http://media.test/live/index.m3u8"});
  EXPECT_TRUE(listenedPaths().empty());
  env.loop().advance(kHold - 0.01);
  EXPECT_EQ(startup(), (Startup{0, 0, 0}));

  GetParam().act(*player, env.loop());
  settle();
  EXPECT_EQ(startup(), (Startup{1, 1, 1}));
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});
  EXPECT_TRUE(log.contains("The channel configuration has been retrieved."));

  // It goes once.
  player->start();
  env.loop().advance(2 * kHold);
  EXPECT_EQ(startup(), (Startup{1, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(Releases, StartupReleaseTest, ::testing::ValuesIn(kReleases),
                         [](const ::testing::TestParamInfo<Release>& info) { return info.param.name; });

TEST_F(StartupHoldTest, APlayThatEndsBeforeTheStreamStartsDropsItsHeldWork) {
  for (const bool byStop : {true, false}) {
    SCOPED_TRACE(byStop ? "stop" : "stream URL");
    controller->play("c1");
    settle();
    if (byStop) {
      controller->stop();
    } else {
      controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
    }
    settle();
    player->start();
    env.loop().advance(2 * kHold);
    EXPECT_EQ(startup(), (Startup{0, 0, 0}));
    controller->stop();
    settle();
  }
}

TEST_F(StartupHoldTest, AnEarlierPlaysTimeOutDoesNotReleaseANewerPlaysWork) {
  controller->play("c1");
  settle();
  env.loop().advance(kHold / 2);
  controller->play("c2");
  settle();
  // The first play's time-out passes: the second play's work still waits for its own.
  env.loop().advance(kHold / 2 + 0.01);
  EXPECT_EQ(startup("c2", "s2"), (Startup{0, 0, 0}));
  env.loop().advance(kHold / 2);
  EXPECT_EQ(startup("c2", "s2"), (Startup{1, 1, 1}));
  EXPECT_EQ(startup(), (Startup{0, 1, 0})) << "only the second play counted and asked";
}

// The system player reports `playing` as soon as it is asked to play, before its stream has
// anything to show: the held work waits for the stream's first picture.
TEST_F(ControllerFixture, OnTheSystemPlayerTheHeldWorkWaitsForTheFirstPicture) {
  attach();
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  env.loop().runPending();
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "state playing"), 1);
  EXPECT_TRUE(listenedPaths().empty());
  EXPECT_TRUE(analyticsEvents().empty());

  showPicture(*env.latestMediaPlayer());
  env.loop().runPending();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
  EXPECT_EQ(viewers("c1", "s1").size(), 1u);
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "state playing"), 1) << "no state of its own";
}

}  // namespace
}  // namespace otvtest
