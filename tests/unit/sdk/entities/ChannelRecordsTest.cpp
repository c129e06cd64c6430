#include <gtest/gtest.h>

#include "support/Json.h"
#include "unit/sdk/entities/EntityTestSupport.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/Entities/OTVChannelConfiguration.h"
#include "Services/API/Entities/OTVEvent.h"
#include "Services/API/Entities/OTVQueuePoint.h"
#include "support/ScratchFolder.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::runtime::LogCapture;

constexpr const char* kHost = "https://assets.example.test/";

TEST(PlayerSettings, CompletesScreenAddressesOfflineFirst) {
  ScopedAssetHost host(kHost);
  struct Case {
    const char* json;
    std::optional<std::string> offline, loading;
    std::size_t hostLines;
  };
  const std::vector<Case> cases = {
      {R"({})", std::nullopt, std::nullopt, 0},
      {R"({"offlineScreen": "off.png", "loadingScreen": "https://x/load.png"})", std::string(kHost) + "off.png",
       "https://x/load.png", 1},
      {R"({"offlineScreen": "off.png", "loadingScreen": "/load.png"})", std::string(kHost) + "off.png",
       std::string(kHost) + "/load.png", 2},
      {R"({"offlineScreen": ""})", std::string(kHost), std::nullopt, 1},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const auto settings = decode<OTVPlayerSettings>(c.json);
    EXPECT_EQ(settings.offlineScreenUrl, c.offline) << c.json;
    EXPECT_EQ(settings.loadingScreenUrl, c.loading) << c.json;
    EXPECT_EQ(hostLines(log).size(), c.hostLines) << c.json;
  }
}

TEST(PlayerSettings, DecodesItsKeysAndAlwaysSpeaksEnglish) {
  const auto settings = decode<OTVPlayerSettings>(
      R"({"iOSAdTagUrl": "https://ads", "enableIMA3A": true, "autoplay": true, "defaultMute": true,
          "language": "EN", "width": 640, "height": 360})");
  EXPECT_EQ(settings.iOSATagUrl, "https://ads");
  EXPECT_TRUE(settings.enableIMA3A && settings.autoplay && settings.defaultMute);
  EXPECT_EQ(settings.width, 640);
  EXPECT_EQ(settings.height, 360);
  EXPECT_FALSE(decode<OTVPlayerSettings>(R"({"iOSATagUrl": "https://ads"})").iOSATagUrl);
  for (const char* json : {R"({"language": "en"})", R"({"language": "EN"})", R"({"language": "de"})", "{}"}) {
    EXPECT_EQ(decode<OTVPlayerSettings>(json).getLanguage(), OTVLanguage::en) << json;
  }
  auto copy = settings;
  copy.width = 1;
  EXPECT_EQ(settings.width, 640);
}

TEST(ChannelRecord, DecodesItsKeyTableAndSharesItsStream) {
  const auto channel = decode<OTVChannel>(R"({
    "_id": "c1", "name": "Channel", "live": {"_id": "s1", "live": true, "platform": {"type": "video/twitch"}},
    "thumbnail": {}, "banner": {"url": "relative/banner.png"}, "container": {"width": 100, "height": 50},
    "live_overlays": [{"id": "o1"}, {"id": "o2"}], "user": {"_id": "u1"}, "isCurrentUserOwner": true,
    "owned": false, "timelineEnabled": true, "playerSettings": {}
  })");
  EXPECT_EQ(channel.id, "c1");
  EXPECT_EQ(channel.name, "Channel");
  ASSERT_TRUE(channel.live);
  EXPECT_EQ(channel.live->id(), "s1");
  EXPECT_TRUE(channel.live->live());
  EXPECT_FALSE(channel.thumbnailUrl);
  EXPECT_EQ(channel.bannerUrl, "relative/banner.png");
  EXPECT_EQ(channel.container->width, 100);
  EXPECT_EQ(channel.container->height, 50);
  EXPECT_FALSE(channel.overlays);
  ASSERT_EQ(channel.liveOverlays->size(), 2u);
  EXPECT_EQ((*channel.liveOverlays)[1].id, "o2");
  EXPECT_EQ(channel.user->id, "u1");
  EXPECT_TRUE(channel.owned);
  EXPECT_TRUE(channel.timelineEnabled);
  EXPECT_EQ(channel.playerSettings, OTVPlayerSettings());

  auto copy = channel;
  copy.live->setName("renamed");
  copy.name = "other";
  EXPECT_EQ(channel.live->name(), "renamed");
  EXPECT_EQ(channel.name, "Channel");

  const auto empty = decode<OTVChannel>("{}");
  EXPECT_EQ(empty, OTVChannel());
  EXPECT_FALSE(empty.live);
  EXPECT_FALSE(decode<OTVChannel>(R"({"owned": true})").owned);
}

TEST(ChannelConfiguration, ReadsPartsAtTheirPaths) {
  const auto configuration = decode<OTVChannelConfiguration>(R"({
    "poster": {"loading": {"url": "l.png", "title": "Loading", "subtitle": "wait"}},
    "offline": {"url": "ignored"},
    "broadcaster": {"icon": "i", "name": "b", "url": "u"},
    "social": {"twitchtv": "tw", "google": "g"},
    "firebase": {"apiKey": "k", "messagingSenderId": "m"},
    "channelId": "c1", "online": true, "live": true, "src": "https://x/s.m3u8", "type": "video/orvane",
    "streamId": "s1",
    "analytics": {"keen": {"projectId": "p"}},
    "advertisements": {"ima": {}}
  })");
  EXPECT_EQ(configuration.posterLoading->url, "l.png");
  EXPECT_EQ(configuration.posterLoading->title, "Loading");
  EXPECT_EQ(configuration.posterLoading->subtitle, "wait");
  EXPECT_FALSE(configuration.posterOffline);
  EXPECT_EQ(configuration.broadcaster->icon, "i");
  EXPECT_EQ(configuration.broadcaster->name, "b");
  EXPECT_EQ(configuration.broadcaster->url, "u");
  EXPECT_FALSE(configuration.social->facebook);
  EXPECT_FALSE(configuration.social->twitter);
  EXPECT_EQ(configuration.social->twitchtv, "tw");
  EXPECT_EQ(configuration.social->google, "g");
  EXPECT_EQ(configuration.firebase->apiKey, "k");
  EXPECT_EQ(configuration.firebase->messagingSenderId, "m");
  EXPECT_EQ(configuration.channelId, "c1");
  EXPECT_TRUE(configuration.online);
  EXPECT_TRUE(configuration.live);
  EXPECT_EQ(configuration.src, "https://x/s.m3u8");
  EXPECT_EQ(configuration.type, "video/orvane");
  EXPECT_EQ(configuration.streamId, "s1");
  EXPECT_EQ(configuration.analyticsKeen->projectId, "p");
  EXPECT_FALSE(configuration.analyticsKeen->writeKey);
  EXPECT_FALSE(configuration.analyticsMUX);
  EXPECT_EQ(configuration.advertisementsIMA, OTVChannelConfigurationIMA());
  EXPECT_EQ(decode<OTVChannelConfiguration>("{}"), OTVChannelConfiguration());
  EXPECT_FALSE(decode<OTVChannelConfiguration>(R"({"live": {"_id": "s"}})").live);
}

TEST(ChannelConfiguration, MuxKeysAreSnakeCase) {
  const auto mux = decode<OTVChannelConfigurationMUX>(R"({
    "property_key": "a", "page_type": "b", "experiment_name": "c", "sub_property_id": "d", "video_id": "e",
    "video_title": "f", "video_series": "g", "video_producer": "h", "video_content_type": "i",
    "video_language_code": "j", "video_variant_name": "k", "video_duration": "l", "video_stream_type": "m",
    "video_encoding_variant": "n", "video_cdn": "o", "videoId": "camel"
  })");
  const std::vector<std::optional<std::string>> fields = {
      mux.propertyKey,      mux.pageType,      mux.experimentName,  mux.subPropertyId,        mux.videoId,
      mux.videoTitle,       mux.videoSeries,   mux.videoProducer,   mux.videoContentType,     mux.videoLanguageCode,
      mux.videoVariantName, mux.videoDuration, mux.videoStreamType, mux.videoEncodingVariant, mux.videoCDN};
  const std::vector<std::optional<std::string>> expected = {"a", "b", "c", "d", "e", "f", "g", "h",
                                                            "i", "j", "k", "l", "m", "n", "o"};
  EXPECT_EQ(fields, expected);
  EXPECT_FALSE(decode<OTVChannelConfigurationMUX>(R"({"video_duration": 12})").videoDuration);
}

TEST(EventRecord, OptionalIntegersAndRenamedKeys) {
  const auto event = decode<OTVEvent>(R"({
    "_id": "e1", "start_frame": 0, "overlayId": "o1", "eventType": {"name": "show"},
    "channel": "c1", "stream": "s1", "channelID": "x", "streamId": "y", "action": "a",
    "start_second": 5, "end_second": 9, "user": {"_id": "u1"}
  })");
  EXPECT_EQ(event.id, "e1");
  EXPECT_EQ(event.startFrame, 0);
  EXPECT_FALSE(event.endFrame);
  EXPECT_EQ(event.overlayId, "o1");
  EXPECT_FALSE(event.eventType->type);
  EXPECT_EQ(event.eventType->name, "show");
  EXPECT_EQ(event.channelID, "c1");
  EXPECT_EQ(event.streamID, "s1");
  EXPECT_EQ(event.action, "a");
  EXPECT_EQ(event.startSecond, 5);
  EXPECT_EQ(event.endSecond, 9);
  EXPECT_EQ(event.user->id, "u1");

  EXPECT_EQ(decode<OTVEvent>("{}"), OTVEvent());
  EXPECT_EQ(decode<OTVEvent>(R"({"eventType": {}})").eventType, OTVEventType());
  EXPECT_FALSE(decode<OTVEvent>(R"({"channelId": "c"})").channelID);
  EXPECT_EQ(decode<OTVQueuePoint>(R"({"_id": "q1", "name": "n", "id": "x"})").id, "q1");
  EXPECT_EQ(decode<OTVQueuePoint>("{}"), OTVQueuePoint());
}

// Channels compare by value, down to the stream and platform objects they hold.
TEST(OTVChannel, ChannelsOfTheSameDataCompareEqualAlsoWithALiveStream) {
  const char* live = R"({"_id": "c1", "live": {"_id": "s1", "live": true, "platform": {"type": "video/orvane"}}})";
  const struct {
    const char* other;
    bool equal;
  } cases[] = {
      {live, true},
      {R"({"_id": "c1", "live": {"_id": "s1", "live": true, "platform": {"type": "video/twitch"}}})", false},
      {R"({"_id": "c1", "live": {"_id": "s1", "live": true}})", false},
      {R"({"_id": "c1", "live": {"_id": "s2", "live": true, "platform": {"type": "video/orvane"}}})", false},
      {R"({"_id": "c1"})", false},
  };
  const auto channel = decode<OTVChannel>(live);
  for (const auto& c : cases) {
    EXPECT_EQ(decode<OTVChannel>(c.other) == channel, c.equal) << c.other;
    EXPECT_EQ(channel == decode<OTVChannel>(c.other), c.equal) << c.other;
  }
  EXPECT_EQ(decode<OTVChannel>(R"({"_id": "c1"})"), decode<OTVChannel>(R"({"_id": "c1"})"));
}

}  // namespace
}  // namespace otvtest
