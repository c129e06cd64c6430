#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/Identifier.h"
#include "Helpers/KeenHelper.h"
#include "Testing/Analytics/RecordingAnalyticsClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "support/TestEnvironment.h"
#include "support/HostSettings.h"

namespace otvtest {

using otv::KeenHelper;
using otv::OTVChannel;
using otv::OTVOverlay;
using otv::OTVOverlayData;
using otv::OTVOverlayDataHotspot;
using otv::OTVOverlayDataHotspotProperties;
using otv::OTVStream;
using otv::OTVUser;
using platform::analytics::AnalyticsClient;
using platform::analytics::Event;
using platform::analytics::KeenConfiguration;
using platform::analytics::RecordingAnalyticsClient;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

OTVUser user(std::optional<std::string> id) {
  OTVUser person;
  person.id = std::move(id);
  return person;
}

// A channel with a live stream; both have ids, names and owners unless a test takes them away.
OTVChannel fullChannel() {
  OTVChannel channel;
  channel.id = "c1";
  channel.name = "Channel One";
  channel.user = user("channel-owner");
  channel.live = std::make_shared<OTVStream>();
  channel.live->setId("s1");
  channel.live->setName("Stream One");
  channel.live->setUser(user("stream-owner"));
  return channel;
}

OTVOverlay overlayWith(std::optional<std::vector<OTVOverlayDataHotspot>> hotspots, std::int64_t index = 0) {
  OTVOverlay overlay;
  overlay.id = "o1";
  overlay.data = OTVOverlayData();
  overlay.data->hotspots = std::move(hotspots);
  overlay.data->hotspotIndex = index;
  return overlay;
}

OTVOverlayDataHotspot hotspotLinking(std::optional<std::string> href) {
  OTVOverlayDataHotspot hotspot;
  hotspot.properties = OTVOverlayDataHotspotProperties();
  hotspot.properties->href = std::move(href);
  return hotspot;
}

std::set<std::string> keys(const Event& event) {
  std::set<std::string> names;
  for (const auto& [key, value] : event) names.insert(key);
  return names;
}

std::string textAt(const Event& event, const std::string& key) {
  const auto found = event.find(key);
  if (found == event.end() || !found->second.get<std::string>()) return "<missing>";
  return *found->second.get<std::string>();
}

class KeenHelperTest : public testing::Test {
 protected:
  KeenHelperTest() { env.loop().advance(1000.0); }

  // The analytics client the helper set up.
  std::shared_ptr<RecordingAnalyticsClient> client() const { return env.latestAnalytics(); }

  otvtest::TestEnvironment env;
  otvtest::HostSettings settings;
};

}  // namespace

TEST_F(KeenHelperTest, SharedInstanceSetsUpTheClientOnceWithTheConfiguredIds) {
  std::shared_ptr<KeenHelper> helper;
  {
    LogCapture quiet;
    helper = KeenHelper::instance();
    EXPECT_EQ(KeenHelper::instance(), helper);
    EXPECT_EQ(env.analytics().size(), 1u);
    EXPECT_EQ(client()->configuration().projectId, otv::Constants::Keen::projectId());
    EXPECT_EQ(client()->configuration().writeKey, otv::Constants::Keen::writeKey());
    EXPECT_EQ(client()->configuration().readKey, otv::Constants::Keen::readKey());
    EXPECT_EQ(client()->configuration().baseUrl, "https://api.keen.io");
  }
  settings.set("OrvaneTVSDKKeen", {{"Base_Url_Environment", "Local"}, {"Local", "http://127.0.0.1:9/keen"}});
  KeenHelper::service().install(nullptr);
  LogCapture quiet;
  KeenHelper::instance();
  EXPECT_EQ(client()->configuration().baseUrl, "http://127.0.0.1:9/keen");
}

TEST_F(KeenHelperTest, EachEventGoesToItsCollectionWithItsKeysAndValues) {
  LogCapture quiet;
  auto helper = KeenHelper::instance();
  const OTVChannel channel = fullChannel();
  const OTVOverlay overlay = overlayWith(std::vector{hotspotLinking("https://shop.example/item")});
  helper->addPlayingLiveChannelEvent(channel);
  helper->addPlayingStreamOrVODEvent(channel);
  helper->addOverlayShowEvent(channel, overlay);
  helper->addOverlayClickEvent(channel, overlay);

  struct Expected {
    std::string collection;
    std::set<std::string> keys;
    std::string action;
    std::string owner;
  };
  const std::set<std::string> common = {"action",        "stream_id", "stream_name", "channel_id",
                                        "channel_owner", "stream",    "viewer_id"};
  auto with = [&](std::set<std::string> more) {
    more.insert(common.begin(), common.end());
    return more;
  };
  const std::vector<Expected> expected = {
      {"VIDEO VIEW", with({"channel_name"}), "Play Channel Live", "channel-owner"},
      {"VIDEO VIEW", common, "Play Stream", "stream-owner"},
      {"OVERLAY VIEW", with({"channel_name", "name", "overlay"}), "Play Stream", "channel-owner"},
      {"OVERLAY CLICKED", with({"channel_name", "name", "overlay", "target"}), "CLICK", "channel-owner"},
  };
  ASSERT_EQ(client()->events().size(), expected.size());
  const std::string viewer = *otv::Identifier::instance()->getValue();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [collection, event] = client()->events()[i];
    EXPECT_EQ(collection, expected[i].collection) << i;
    EXPECT_EQ(keys(event), expected[i].keys) << i;
    EXPECT_EQ(textAt(event, "action"), expected[i].action) << i;
    EXPECT_EQ(textAt(event, "channel_owner"), expected[i].owner) << i;
    EXPECT_EQ(textAt(event, "stream_id"), "s1") << i;
    EXPECT_EQ(textAt(event, "stream_name"), "Stream One") << i;
    EXPECT_EQ(textAt(event, "channel_id"), "c1") << i;
    EXPECT_EQ(textAt(event, "viewer_id"), viewer) << i;
    EXPECT_EQ(event.at("stream"), platform::foundation::AnalyticsValue(channel.live->serialize())) << i;
  }
  EXPECT_EQ(viewer.size(), 20u);
  EXPECT_EQ(textAt(client()->events()[0].event, "channel_name"), "Channel One");
  EXPECT_EQ(textAt(client()->events()[2].event, "name"), "OVERLAY VIEW");
  EXPECT_EQ(client()->events()[2].event.at("overlay"), platform::foundation::AnalyticsValue(overlay.serialize()));
  EXPECT_EQ(textAt(client()->events()[3].event, "name"), "OVERLAY CLICKED");
  EXPECT_EQ(textAt(client()->events()[3].event, "target"), "https://shop.example/item");
}

TEST_F(KeenHelperTest, GuardsStopAnEventWithOneLineNamingTheReason) {
  LogCapture setup;
  auto helper = KeenHelper::instance();
  OTVChannel noStream = fullChannel();
  noStream.live = nullptr;
  noStream.user = std::nullopt;
  OTVChannel noChannelUser = fullChannel();
  noChannelUser.user = std::nullopt;
  OTVChannel noStreamUser = fullChannel();
  noStreamUser.live->setUser(std::nullopt);
  const OTVOverlay overlay = overlayWith(std::vector{hotspotLinking("x")});

  struct Case {
    std::function<void()> call;
    std::string line;  // empty: the event is sent
  };
  const std::string prefix = "KeenHelper, ";
  const std::vector<Case> cases = {
      {[&] { helper->addPlayingLiveChannelEvent(noStream); },
       prefix + "addPlayingLiveChannelEvent: can't add event because STREAM is not exists"},
      {[&] { helper->addPlayingStreamOrVODEvent(noStream); },
       prefix + "addPlayingStreamOrVODEvent: can't add event because STREAM is not exists"},
      {[&] { helper->addOverlayShowEvent(noStream, overlay); },
       prefix + "addOverlayShowEvent: can't add event because STREAM is not exists"},
      {[&] { helper->addOverlayClickEvent(noStream, overlay); },
       prefix + "addOverlayClickEvent: can't add event because STREAM is not exists"},
      {[&] { helper->addPlayingLiveChannelEvent(noChannelUser); },
       prefix + "addPlayingLiveChannelEvent: can't add event because USER in the CHANNEL is not exists"},
      {[&] { helper->addOverlayShowEvent(noChannelUser, overlay); },
       prefix + "addOverlayShowEvent: can't add event because USER in the CHANNEL is not exists"},
      {[&] { helper->addOverlayClickEvent(noChannelUser, overlay); },
       prefix + "addOverlayClickEvent: can't add event because USER in the CHANNEL is not exists"},
      {[&] { helper->addPlayingStreamOrVODEvent(noChannelUser); }, ""},
      {[&] { helper->addPlayingStreamOrVODEvent(noStreamUser); },
       prefix + "addPlayingStreamOrVODEvent: can't add event because USER in the STREAM is not exists"},
      {[&] { helper->addPlayingLiveChannelEvent(noStreamUser); }, ""},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const std::size_t before = client()->events().size();
    c.call();
    if (c.line.empty()) {
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(client()->events().size(), before + 1);
    } else {
      EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
      EXPECT_EQ(client()->events().size(), before) << c.line;
    }
  }
}

TEST_F(KeenHelperTest, AbsentTextsGiveEmptyTextsAndTheEventIsSent) {
  LogCapture quiet;
  auto helper = KeenHelper::instance();
  OTVChannel channel = fullChannel();
  channel.id = std::nullopt;
  channel.name = std::nullopt;
  channel.user = user(std::nullopt);
  channel.live->setId(std::nullopt);
  channel.live->setName(std::nullopt);
  helper->addPlayingLiveChannelEvent(channel);
  ASSERT_EQ(client()->events().size(), 1u);
  for (const char* key : {"stream_id", "stream_name", "channel_id", "channel_name", "channel_owner"}) {
    EXPECT_EQ(textAt(client()->events()[0].event, key), "") << key;
  }
}

TEST_F(KeenHelperTest, ClickTargetComesFromTheDefaultHotspotOrIsEmpty) {
  LogCapture quiet;
  auto helper = KeenHelper::instance();
  const OTVChannel channel = fullChannel();
  const std::vector<OTVOverlayDataHotspot> two = {hotspotLinking("first"), hotspotLinking("  second ?a=1")};
  struct Case {
    OTVOverlay overlay;
    std::optional<std::string> target;  // nothing: no event at all
  };
  OTVOverlay noData;
  std::vector<Case> cases = {
      {noData, std::nullopt},
      {overlayWith(std::nullopt), std::nullopt},
      {overlayWith(two, 0), "first"},
      {overlayWith(two, 1), "  second ?a=1"},
      {overlayWith(std::vector{OTVOverlayDataHotspot()}), ""},
      {overlayWith(std::vector{hotspotLinking(std::nullopt)}), ""},
      {overlayWith(two, 2), ""},
      {overlayWith(two, -1), ""},
      {overlayWith(std::vector<OTVOverlayDataHotspot>{}), ""},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const std::size_t before = client()->events().size();
    helper->addOverlayClickEvent(channel, c.overlay);
    EXPECT_TRUE(log.lines().empty());
    if (!c.target) {
      EXPECT_EQ(client()->events().size(), before);
      continue;
    }
    ASSERT_EQ(client()->events().size(), before + 1);
    EXPECT_EQ(textAt(client()->events().back().event, "target"), *c.target);
  }
}

TEST_F(KeenHelperTest, RefusedEventGivesOneLineAndTheNextIsTriedAsUsual) {
  LogCapture setup;
  auto helper = KeenHelper::instance();
  const OTVChannel channel = fullChannel();
  client()->setRefusing(true);
  LogCapture log;
  helper->addPlayingLiveChannelEvent(channel);
  helper->addOverlayShowEvent(channel, OTVOverlay());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"KeenHelper, addPlayingLiveChannelEvent: can't add event",
                                                   "KeenHelper, addOverlayShowEvent: can't add event"}));
  client()->setRefusing(false);
  helper->addPlayingLiveChannelEvent(channel);
  EXPECT_EQ(client()->events().size(), 1u);
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace otvtest
