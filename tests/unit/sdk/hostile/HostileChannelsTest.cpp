#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Runtime/Service.h"
#include "Platform/UI/ImageView.h"
#include "unit/sdk/hostile/HostileInputFixture.h"

namespace otvtest {
namespace {

using json = platform::foundation::Json;
using platform::net::FakeHttpClient;
using Reply = FakeHttpClient::Reply;

constexpr const char* kTwitchApi = "http://twitch-api.test";
constexpr const char* kTwitchPlaylists = "http://twitch-playlists.test";
constexpr const char* kTokenUrl = "http://twitch-api.test/api/channels/abc/access_token?client_id=xyz";

// A channel record from the REST API plays whatever its stream says: the SDK hands the address
// on, and the players and loaders decide what they fetch. Each row plays one channel end to end,
// as a host does, on the real media player and the real image loader (with a downloader that
// only records), so what the record asks for meets the checks that guard the host.
class HostileChannelsTest : public ControllerFixture {
 protected:
  /// Downloads nothing: records what the image loader asked for.
  class RecordingDownloader final : public platform::net::ImageDownloader {
   public:
    class Inert final : public Download {
     public:
      void cancel() override {}
    };
    std::shared_ptr<Download> start(const std::string& url, std::int64_t, Handlers) override {
      started.push_back(url);
      return std::make_shared<Inert>();
    }
    Strings started;
  };

  HostileChannelsTest() {
    settings.set("OrvaneTVSDKNetwork", {{"API_Host_Environment", "Test"},
                                        {"Test", kApi},
                                        {"Twitch_Api_Host_Environment", "TwitchApi"},
                                        {"Twitch_Playlist_Host_Environment", "TwitchPlaylists"},
                                        {"TwitchApi", kTwitchApi},
                                        {"TwitchPlaylists", kTwitchPlaylists}});
    otv::Constants::Twitch::setStreamAppId("xyz");
  }

  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
  }

  /// Plays channel "c1" answered with `channelText` (and an empty configuration); measured.
  void playChannel(const std::string& channelText, LongestStep& clock) {
    env.http().script(channelUrl("c1"), Reply::status(200, channelText));
    env.http().script(configurationUrl("c1"), Reply::status(200, "{}"));
    clock.measure([&] {
      controller->play("c1");
      settle();
    });
    clock.measure([&] { env.loop().advance(1.0); });
  }
  void stopPlaying(LongestStep& clock) {
    clock.measure([&] {
      controller->stop();
      settle();
    });
  }
  /// The address the newest media player was given ("" when none was).
  std::string playedUrl() const {
    const auto latest = env.latestMediaPlayer();
    if (!latest) return "";
    for (const auto& call : latest->calls()) {
      if (call.rfind("item ", 0) == 0) return call.substr(5);
    }
    return "";
  }

  /// Media players are GStreamer's, image downloads are only recorded.
  void useRealPlayersAndLoader() {
    realPlayers_.emplace(platform::media::MediaPlayer::service(),
                         std::make_shared<platform::media::MediaPlayer::Factory>([this] {
                           auto player = std::make_shared<platform::media::GStreamerMediaPlayer>();
                           players.push_back(player);
                           return player;
                         }));
    realLoader_.emplace(platform::net::ImageLoader::service(),
                        std::make_shared<platform::net::NetworkImageLoader>(downloads,
                                                                             platform::net::NetworkImageLoader::Limits{}));
  }

  std::shared_ptr<RecordingDownloader> downloads = std::make_shared<RecordingDownloader>();
  /// Every GStreamer player made, oldest first.
  std::vector<std::weak_ptr<platform::media::GStreamerMediaPlayer>> players;

 private:
  std::optional<platform::runtime::ScopedService<platform::media::MediaPlayer::Factory>> realPlayers_;
  std::optional<platform::runtime::ScopedService<platform::net::ImageLoader>> realLoader_;
};

json channelWith(const std::string& platformType, const std::string& src) {
  return channelJson("c1", StreamSpec{.src = src, .platformType = platformType});
}

// Addresses a stream or a picture must never be fetched from: the host's files and descriptors,
// sockets it would bind, pages that would run script, addresses relative to nothing, a line break
// inside, and no address at all.
const std::vector<std::string>& hostileAddresses() {
  static const std::vector<std::string> addresses = {
      "file:///etc/passwd", "FILE:///etc/shadow", "fd://0", "udp://0.0.0.0:5004", "rtsp://127.0.0.1/x",
      "data:application/x-mpegurl;base64,I0VYVE0zVQ==", "javascript:alert(1)", "/etc/passwd", "/live/index.m3u8",
      "", "http://media.test/live\n/index.m3u8", "http://", "http:///etc/passwd", hostileText()};
  return addresses;
}

TEST_F(HostileChannelsTest, StreamAndPictureAddressesOutsideHttpFetchNothing) {
  useRealPlayersAndLoader();
  for (const auto& address : hostileAddresses()) {
    const std::string shown = address.substr(0, 40);
    SCOPED_TRACE(shown);
    LongestStep clock;
    json channel = channelWith("video/orvane", address);
    channel["banner"]["url"] = address;
    const std::size_t heard = host->calls.size();
    playChannel(channel.dump(), clock);
    // The host hears of the play's failure, the address not repeated: the player's refusal, as for
    // any stream that cannot be played (or the channel request's, for an answer too large to read).
    const Strings calls(host->calls.begin() + static_cast<std::ptrdiff_t>(heard), host->calls.end());
    const auto refusal = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
      const bool tooLarge = address.size() > 100'000;
      return call.rfind(tooLarge ? "fail badServerResponse: "
                                 : "fail badServerResponse: The stream could not be played: refused a stream address: ",
                        0) == 0;
    });
    EXPECT_NE(refusal, calls.end()) << "not told to the host";
    if (refusal != calls.end()) {
      EXPECT_EQ(refusal->find('\n'), std::string::npos) << *refusal;
    }
    // Every player given the address refused it before GStreamer saw it.
    for (const auto& made : players) {
      if (auto player = made.lock(); player && player->currentItemUrl()) {
        EXPECT_EQ(player->error().value_or("").rfind("refused a stream address", 0), 0u) << player->error().value_or("");
      }
    }
    // A picture address without a scheme is completed with the asset host; nothing else is fetched.
    for (const auto& started : downloads->started) {
      const auto url = platform::foundation::Url::parse(started);
      EXPECT_TRUE(url && url->hasHttpScheme() && started != address) << started.substr(0, 60);
    }
    downloads->started.clear();
    stopPlaying(clock);
    reportLongestStep("stream and banner " + shown, clock);
    log.clear();
  }
}

// Records of every shape the REST API might send instead of a channel: what cannot be a channel
// fails the play as a bad answer, what can plays with what it holds.
TEST_F(HostileChannelsTest, ChannelRecordsOfAnyShapeOrSizeFailOrPlay) {
  auto with = [](const std::string& pointer, const json& value) {
    json channel = channelWith("video/orvane", "http://media.test/live/index.m3u8");
    channel[json::json_pointer(pointer)] = value;
    return channel.dump();
  };
  struct Row {
    std::string what;
    std::string body;
  };
  json wide = channelWith("video/orvane", "http://media.test/live/index.m3u8");
  for (int i = 0; i < 100000; ++i) wide["k" + std::to_string(i)] = {{"name", i}};
  std::vector<Row> rows = {
      {"record nested 100000 deep", std::string(100000, '[') + std::string(100000, ']')},
      {"stream nested 500 deep", with("/live/user", json::parse(std::string(500, '[') + std::string(500, ']')))},
      {"100000 unknown keys", wide.dump()},
      {"record is a number", "1e999"},
      {"record is a text", "\"channel\""},
      {"1 MB name", with("/name", hostileText())},
      {"1 MB platform type", with("/live/platform/type", hostileText())},
      {"1 MB stream id", with("/live/_id", hostileText())},
      {"1 MB channel id", with("/_id", hostileText())},
      {"stream is a list", with("/live", json::array({1, 2}))},
      {"frame is a text", with("/container", "1280x720")},
      {"16 MB name", with("/name", std::string(std::size_t(16) << 20, 'n'))},
  };
  for (const char* size : {"1e308", "-1e308", "1e999", "-9223372036854775808", "18446744073709551616", "-1"}) {
    json channel = channelWith("video/orvane", "http://media.test/live/index.m3u8");
    channel["container"] = {{"width", "@w"}, {"height", "@h"}};
    std::string body = channel.dump();
    body.replace(body.find("\"@w\""), 4, size);
    body.replace(body.find("\"@h\""), 4, size);
    rows.push_back({std::string("frame ") + size + " x " + size, body});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LongestStep clock;
    const std::size_t heard = host->calls.size();
    playChannel(row.body, clock);
    const Strings calls(host->calls.begin() + static_cast<std::ptrdiff_t>(heard), host->calls.end());
    const bool failed = !calls.empty() && calls.back().rfind("fail ", 0) == 0;
    EXPECT_TRUE(failed || !playedUrl().empty()) << "neither played nor failed";
    stopPlaying(clock);
    reportLongestStep("channel " + row.what, clock);
    log.clear();
  }
}

// The token service's answer becomes part of the playlist address: whatever it holds, the play
// fails or the address carries it as the values of its own query items and nothing more.
TEST_F(HostileChannelsTest, TokenAnswersOfAnyShapeOrSizeFailOrStayInsideTheirQueryItems) {
  const std::string twitchChannel = channelWith("video/twitch", "https://player.twitch.tv/?channel=abc").dump();
  const std::string megabyte = hostileText();
  struct Row {
    std::string what;
    Reply reply;
  };
  const std::vector<Row> rows = {
      {"token and sig 1 MB", Reply::status(200, json{{"token", megabyte}, {"sig", megabyte}}.dump())},
      {"values that add items", Reply::status(200, json{{"token", "t&sig=forged&x"}, {"sig", "s#frag&token=y"}}.dump())},
      {"line breaks and nul", Reply::status(200, R"({"token":"t\r\nX-Injected: 1\u0000","sig":"s\n"})")},
      {"invalid UTF-8", Reply::status(200, "{\"token\":\"\xff\xfe\xc0\xaf\",\"sig\":\"s\"}")},
      {"nested 100000 deep", Reply::status(200, std::string(100000, '[') + std::string(100000, ']'))},
      {"token nested 500 deep",
       Reply::status(200, "{\"sig\":\"s\",\"token\":" + std::string(500, '[') + std::string(500, ']') + "}")},
      {"numbers past every limit", Reply::status(200, R"({"token":1e999,"sig":-1e999})")},
      {"truncated", Reply::status(200, R"({"token":"t","sig":"s)")},
      {"keys repeated", Reply::status(200, R"({"token":"a","token":"b","sig":"s","sig":"t"})")},
      {"16 MB answer",
       Reply::status(200, json{{"token", std::string(std::size_t(16) << 20, 't')}, {"sig", "s"}}.dump())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LongestStep clock;
    env.http().script(kTokenUrl, row.reply);
    playChannel(twitchChannel, clock);
    const std::string played = playedUrl();
    if (!played.empty()) {
      const auto url = platform::foundation::Url::parse(played);
      ASSERT_TRUE(url) << played.substr(0, 80);
      EXPECT_EQ(url->host(), std::optional<std::string>("twitch-playlists.test"));
      EXPECT_FALSE(url->fragment()) << "nothing past the query";
      Strings names;
      std::istringstream items(url->query().value_or(""));
      for (std::string item; std::getline(items, item, '&');) names.push_back(item.substr(0, item.find('=')));
      EXPECT_EQ(std::count(names.begin(), names.end(), "sig"), 1);
      EXPECT_EQ(std::count(names.begin(), names.end(), "token"), 1);
    } else {
      EXPECT_TRUE(log.contains("(TwitchErrors.")) << "a failed exchange writes its error";
    }
    stopPlaying(clock);
    reportLongestStep("token answer " + row.what, clock);
    log.clear();
  }
}

// The video site's page and whatever its frames load report through navigations: a channel whose
// video id is hostile loads a page that keeps it inside its script, and odd or huge navigations and
// player reports are decided without taking the host down.
TEST_F(HostileChannelsTest, VideoSiteIdsNavigationsAndReportsOfAnyShapeOrSize) {
  const std::string megabyte(std::size_t(1) << 20, 'v');
  // The longest id still fits the channel answer's size limit (a larger one never reaches the player).
  const std::string halfMegabyte(std::size_t(1) << 19, 'v');
  const Strings ids = {"</script><script>alert(1)</script>", "\u2028'\"};", halfMegabyte, "%00%0A%E2%80%A8",
                       "%FF%FE"};
  const Strings navigations = {
      "https://www.youtube.com/embed/x\\@evil.example/",
      "https://www.youtube.com%2Eevil.example/embed/x",
      "https://www.youtube.com\tevil.example/embed/x",
      "https://www.youtube\u3002com/embed/x",
      " javascript:alert(1)",
      "JaVaScRiPt:alert(1)",
      std::string("https://www.youtube.com/embed/x\0@evil.example", 45),
      "https:/www.youtube.com/embed/x",
      "https://www.youtube.com/embed/x#@evil.example",
      "https://" + megabyte + "@www.youtube.com/embed/x",
      "ytplayer://onStateChange?data=-99999999999999999999",
      "ytplayer://onPlayTime?data=nan",
      "ytplayer://onPlayTime?data=-inf",
      "ytplayer://onPlayTime?data=1e999",
      "ytplayer://onPlayTime?data=" + megabyte,
      "ytplayer://onPlaybackQualityChange?data=" + megabyte,
      "ytplayer://onError?data=" + megabyte,
      "ytplayer://onReady?data=%ZZ",
  };
  for (const auto& id : ids) {
    SCOPED_TRACE(id.substr(0, 40));
    LongestStep clock;
    playChannel(channelWith("video/youtube", "https://www.youtube.com/watch?v=" + id + "&x=1").dump(), clock);
    const auto web = env.latestWebView();
    ASSERT_TRUE(web);
    // An id that cannot be one loads no page, so nothing in the view can navigate.
    if (web->loads().empty()) {
      EXPECT_TRUE(log.contains("Attempted configuration of player with invalid params."));
    }
    for (const auto& load : web->loads()) {
      EXPECT_EQ(load.html.find("</script><script>alert"), std::string::npos) << "the id stays inside its script";
    }
    for (const auto& url : web->loads().empty() ? Strings{} : navigations) {
      clock.measure([&] {
        if (web->navigate(url, true) == platform::web::NavigationPolicy::allow) {
          const auto parsed = platform::foundation::Url::parse(url);
          ASSERT_TRUE(parsed) << url.substr(0, 60);
          EXPECT_EQ(parsed->host(), std::optional<std::string>("www.youtube.com")) << "only the player loads inside";
          EXPECT_FALSE(parsed->userInfo()) << url.substr(0, 60);
        }
        settle();
      });
    }
    for (const auto& opened : env.opener().opened()) EXPECT_TRUE(opened.hasHttpScheme()) << opened.toString().substr(0, 60);
    for (const auto& call : host->calls) {
      EXPECT_EQ(call.find("nan"), std::string::npos) << call;
      EXPECT_EQ(call.find("inf"), std::string::npos) << call;
    }
    stopPlaying(clock);
    reportLongestStep("video site id " + id.substr(0, 24), clock);
    log.clear();
  }
}

}  // namespace
}  // namespace otvtest
