#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::net::FakeHttpClient;

constexpr const char* kHint =
    " Error of retrieving a channel info. Please check if a channelID is exists, if it entered correctly and try "
    "again.";

// One way a channel request can end, and everything the controller then does.
struct Road {
  std::string name;
  std::optional<FakeHttpClient::Reply> failure;  // none: the channel record below
  std::optional<StreamSpec> stream;
  Strings failures;                  // what the host is told
  std::optional<std::string> played;  // the URL the media player gets
  std::set<std::string> listened;     // database paths watched afterwards
  bool presence;                      // a viewer record for c1/s1
  Strings analytics;
  bool configurationRequested;
  std::string shown;  // the state layer afterwards (clear once a stream plays)
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

StreamSpec live(std::optional<std::string> id = "s1") { return StreamSpec{.id = std::move(id)}; }
StreamSpec vod() { return StreamSpec{.live = false, .vod = true}; }

const Road kRoads[] = {
    {"LiveStream", std::nullopt, live(), {}, "http://media.test/live/index.m3u8",
     {"/channels/c1/live", "/channels/c1/overlays"}, true, {"VIDEO VIEW/Play Channel Live"}, true, "none"},
    {"LiveStreamWithoutId", std::nullopt, live(std::nullopt), {}, "http://media.test/live/index.m3u8",
     {"/channels/c1/live", "/channels/c1/overlays"}, false, {"VIDEO VIEW/Play Channel Live"}, true, "none"},
    {"LiveAndOnDemandCountsAsLive", std::nullopt, StreamSpec{.vod = true}, {}, "http://media.test/live/index.m3u8",
     {"/channels/c1/live", "/channels/c1/overlays"}, true, {"VIDEO VIEW/Play Channel Live"}, true, "none"},
    {"OnDemandStream", std::nullopt, vod(), {}, "http://media.test/live/index.m3u8", {"/channels/c1/live"}, false,
     {"VIDEO VIEW/Play Stream"}, true, "none"},
    {"NoCurrentStream", std::nullopt, std::nullopt, {"fail channelIsOffline"}, std::nullopt, {"/channels/c1/live"},
     false, {}, true, "cover"},
    {"NeitherLiveNorOnDemand", std::nullopt, StreamSpec{.live = false}, {"fail channelIsOffline"}, std::nullopt,
     {"/channels/c1/live"}, false, {}, true, "cover"},
    {"PlayableStreamWithoutSource", std::nullopt, StreamSpec{.src = std::nullopt}, {"fail channelIsOffline"},
     std::nullopt, {"/channels/c1/live"}, false, {}, true, "cover"},
    {"ChannelNotFound", FakeHttpClient::Reply::status(404), std::nullopt,
     {"fail badServerResponse: The operation couldn’t be completed. (OTVNetworkingServiceError.NotFound)" +
      std::string(kHint)},
     std::nullopt, {"/channels/c1/live"}, false, {}, false, "none"},
    {"NoResponse", FakeHttpClient::Reply::noResponse(), std::nullopt,
     {"fail badServerResponse: The operation couldn’t be completed. (OTVNetworkingServiceError.BadRequest)" +
      std::string(kHint)},
     std::nullopt, {"/channels/c1/live"}, false, {}, false, "none"},
};

class ChannelRoadTest : public ControllerFixture, public ::testing::WithParamInterface<Road> {};

TEST_P(ChannelRoadTest, TheChannelsAnswerDecidesWhatPlaysWhatIsWatchedAndWhatTheHostHears) {
  const Road& road = GetParam();
  attach();
  if (road.failure) {
    env.http().script(channelUrl("c1"), *road.failure);
  } else {
    serveChannel("c1", road.stream);
  }

  controller->play("c1");
  EXPECT_EQ(shown(), "loading");
  settle();

  Strings failures;
  std::copy_if(host->calls.begin(), host->calls.end(), std::back_inserter(failures),
               [](const std::string& call) { return call.rfind("fail ", 0) == 0; });
  EXPECT_EQ(failures, road.failures);
  const Strings media = mediaCalls();
  if (road.played) {
    EXPECT_NE(std::find(media.begin(), media.end(), "item " + *road.played), media.end()) << ::testing::PrintToString(media);
  } else {
    EXPECT_TRUE(std::none_of(media.begin(), media.end(), [](const std::string& call) { return call.rfind("item http", 0) == 0; }))
        << ::testing::PrintToString(media);
  }
  EXPECT_EQ(listenedPaths(), road.listened);
  EXPECT_EQ(viewers("c1", "s1").size(), road.presence ? 1u : 0u);
  EXPECT_EQ(analyticsEvents(), road.analytics);
  const Strings urls = requestedUrls();
  EXPECT_EQ(std::count(urls.begin(), urls.end(), configurationUrl("c1")), road.configurationRequested ? 1 : 0);
  EXPECT_EQ(log.contains("The channel configuration has been retrieved."), road.configurationRequested);
  EXPECT_EQ(shown(), road.shown) << ::testing::PrintToString(host->calls);
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "state playing"), road.played ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, ChannelRoadTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return info.param.name; });

TEST_F(ControllerFixture, OverridesReplaceTheStreamsSourceAndPlatformAndDoNotCarryOver) {
  attach();
  serveChannel("c1", live());
  controller->play("c1", "http://media.test/other/index.m3u8?token=secret", otv::OTVPlatformType::unknown);
  settle();
  Strings media = mediaCalls();
  EXPECT_NE(std::find(media.begin(), media.end(), "item http://media.test/other/index.m3u8?token=secret"), media.end());
  // The address goes to the console without its query.
  EXPECT_FALSE(std::any_of(log.lines().begin(), log.lines().end(),
                           [](const std::string& line) { return line.find("secret") != std::string::npos; }));

  controller->play("c1");
  settle();
  media = mediaCalls();
  EXPECT_EQ(media.back() == "play" ? media[media.size() - 2] : media.back(), "item http://media.test/live/index.m3u8");
}

TEST_F(ControllerFixture, NoInternetAtTheStartFailsThePlayAndLeavesWhatPlays) {
  attach();
  serveChannel("c1", live());
  controller->play("c1");
  settle();
  const auto requestsBefore = env.http().requests().size();
  env.latestReachability()->setStatus(platform::net::ReachabilityStatus::notReachable());
  settle();
  host->calls.clear();

  controller->play("c2");
  settle();
  EXPECT_EQ(host->calls, Strings{"fail noInternetConnection"});
  EXPECT_EQ(shown(), "message No internet connection");
  EXPECT_EQ(env.http().requests().size(), requestsBefore);
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
  EXPECT_EQ(viewers("c1", "s1").size(), 1u);
}

TEST_F(ControllerFixture, AnUndeterminedNetworkDoesNotCloseThePlayGate) {
  attach();
  serveChannel("c1", live());
  env.latestReachability()->setStatus(platform::net::ReachabilityStatus::undetermined());
  settle();
  controller->play("c1");
  settle();
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "fail noInternetConnection"), 0);
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
}

TEST_F(ControllerFixture, AChannelPlayedBeforeAContainerViewStillWatchesCountsAndRegisters) {
  serveChannel("c1", live());
  controller->play("c1");
  settle();
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
  EXPECT_EQ(viewers("c1", "s1").size(), 1u);
  EXPECT_EQ(analyticsEvents(), Strings{"VIDEO VIEW/Play Channel Live"});
  EXPECT_TRUE(mediaCalls().empty());
}

TEST_F(ControllerFixture, PlayByChannelAndStreamIdDoesNothing) {
  attach();
  host->calls.clear();
  controller->play("c1", std::string("s1"));
  settle();
  EXPECT_TRUE(env.http().requests().empty());
  EXPECT_TRUE(host->calls.empty());
  EXPECT_EQ(shown(), "none");
}

}  // namespace
}  // namespace otvtest
