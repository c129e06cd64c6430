#include "Helpers/Twitch/TwitchStreamRetriever.h"

#include <gtest/gtest.h>

#include "Helpers/Twitch/TwitchChannelName.h"
#include "Platform/Foundation/UrlQuery.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/Random.h"
#include "support/TestEnvironment.h"
#include "support/TwitchResolution.h"
#include "support/HostSettings.h"

namespace otvtest {
namespace {

using otv::TwitchErrors;
using otv::TwitchStreamRetriever;
using platform::net::FakeHttpClient;
using Reply = FakeHttpClient::Reply;

constexpr const char* kApiHost = "http://127.0.0.1:9";
constexpr const char* kPlaylistHost = "http://127.0.0.1:10";
constexpr const char* kTokenUrl = "http://127.0.0.1:9/api/channels/abc/access_token?client_id=xyz";

// A good token answer padded with blanks to `size` bytes.
std::string paddedTo(std::size_t size) {
  std::string body = R"({"token":"t","sig":"s"})";
  body.resize(size, ' ');
  return body;
}

class TwitchStreamRetrieverTest : public testing::Test {
 protected:
  TwitchStreamRetrieverTest() {
    settings.set("OrvaneTVSDKNetwork", {{"Twitch_Api_Host_Environment", "Loopback_Api"},
                                        {"Twitch_Playlist_Host_Environment", "Loopback_Playlist"},
                                        {"Loopback_Api", kApiHost},
                                        {"Loopback_Playlist", kPlaylistHost}});
  }

  std::shared_ptr<TwitchStreamRetriever> makeRetriever() {
    auto retriever = std::make_shared<TwitchStreamRetriever>("xyz");
    console.clear();
    return retriever;
  }

  TwitchOutcome resolve(const std::string& channel) { return resolveTwitchChannel(makeRetriever(), channel); }

  TestEnvironment env;
  FakeHttpClient* http = &env.http();
  platform::runtime::ManualRunLoop* loop = &env.loop();
  HostSettings settings;
  platform::runtime::LogCapture console;
  std::uint32_t nextDraw = 100000000 + 41;  // 41 once reduced: p=42
  platform::runtime::ScopedService<platform::runtime::Random::Source> random{
      platform::runtime::Random::service(),
      std::make_shared<platform::runtime::Random::Source>([this] { return nextDraw++; })};
};

TEST_F(TwitchStreamRetrieverTest, TokenAddressCarriesChannelAndClientIdEncoded) {
  const auto retriever = makeRetriever();
  struct Case {
    std::string channel, clientId, address;
  };
  const Case cases[] = {
      {"abc", "xyz", kTokenUrl},
      {"abc&x", "xyz", "http://127.0.0.1:9/api/channels/abc%26x/access_token?client_id=xyz"},
      {"../a/b?c#d", "x&client_id=evil", "http://127.0.0.1:9/api/channels/..%2Fa%2Fb%3Fc%23d/access_token"
                                          "?client_id=x%26client_id%3Devil"},
      {"é {x}", "", "http://127.0.0.1:9/api/channels/%C3%A9%20%7Bx%7D/access_token?client_id="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(retriever->getTokenAddress(c.channel, c.clientId), c.address) << c.channel;
  }
}

TEST_F(TwitchStreamRetrieverTest, PlaylistAddressCarriesEveryValueAsItsOwnQueryItem) {
  const auto retriever = makeRetriever();
  EXPECT_EQ(retriever->getM3U8Address("abc", "tok", "sig"),
            "http://127.0.0.1:10/api/channel/hls/abc.m3u8?player=twitchweb&token=tok&sig=sig"
            "&allow_audio_only=true&allow_source=true&type=any&p=42");

  const std::string token = R"({"channel":"abc","expires":1}&p=1)";
  const std::string sig = "c0ffee+/=&player=evil";
  const std::string address = retriever->getM3U8Address("a/b", token, sig);
  EXPECT_EQ(address.rfind("http://127.0.0.1:10/api/channel/hls/a%2Fb.m3u8?", 0), 0u) << address;
  using platform::foundation::queryItemValue;
  EXPECT_EQ(queryItemValue(address, "token"), token);
  EXPECT_EQ(queryItemValue(address, "sig"), sig);
  EXPECT_EQ(queryItemValue(address, "player"), "twitchweb");
  EXPECT_EQ(queryItemValue(address, "p"), "43");  // a new number for every address
  EXPECT_TRUE(platform::foundation::Url::parse(address).has_value());
}

TEST_F(TwitchStreamRetrieverTest, RandomNumberSpansOneToAHundredMillion) {
  const auto retriever = makeRetriever();
  nextDraw = 100000000;  // reduces to 0
  EXPECT_EQ(retriever->randomNumber(1, 100000000), 1);
  nextDraw = 199999999;  // reduces to the largest residue
  EXPECT_EQ(retriever->randomNumber(1, 100000000), 100000000);
}

TEST_F(TwitchStreamRetrieverTest, ExchangeFulfilsWithThePlaylistUrl) {
  http->script(kTokenUrl, Reply::status(200, R"({"token":"t \"o\"","sig":"s1","extra":1})"));
  const TwitchOutcome outcome = resolve("abc");
  ASSERT_TRUE(outcome.url) << outcome.error.value_or("");
  const auto url = platform::foundation::Url::parse(*outcome.url);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->path(), "/api/channel/hls/abc.m3u8");
  EXPECT_EQ(platform::foundation::queryItemValue(*outcome.url, "token"), "t \"o\"");
  EXPECT_EQ(platform::foundation::queryItemValue(*outcome.url, "sig"), "s1");
  EXPECT_TRUE(console.lines().empty());

  ASSERT_EQ(http->requests().size(), 1u);
  const auto& request = http->requests()[0];
  EXPECT_EQ(request.method, platform::net::HttpMethod::get);
  EXPECT_TRUE(request.headers.empty());
  EXPECT_FALSE(request.body.has_value());
  EXPECT_EQ(request.acceptedStatusCodes, std::vector<int>{200});
}

TEST_F(TwitchStreamRetrieverTest, RefusedOrMalformedTokenAnswersRejectWithTokenNotExists) {
  struct Case {
    const char* name;
    Reply reply;
    bool logged;
  };
  const Case cases[] = {
      {"not found", Reply::status(404, R"({"token":"t","sig":"s"})"), true},
      {"server error", Reply::status(500), true},
      {"other success status", Reply::status(201, R"({"token":"t","sig":"s"})"), true},
      {"no response", Reply::noResponse(), true},
      {"array body", Reply::status(200, R"([{"token":"t","sig":"s"}])"), true},
      {"not JSON", Reply::status(200, "token=t&sig=s"), true},
      {"empty body", Reply::status(200, ""), true},
      {"token without sig", Reply::status(200, R"({"token":"t"})"), false},
      {"sig without token", Reply::status(200, R"({"sig":"s"})"), false},
      {"values of other types", Reply::status(200, R"({"token":1,"sig":["s"]})"), false},
      {"null values", Reply::status(200, R"({"token":null,"sig":null})"), false},
      {"body past the limit", Reply::status(200, paddedTo(TwitchStreamRetriever::kMaxTokenBodyBytes + 1)), true},
      {"nested past the depth limit",
       Reply::status(200, R"({"sig":"s","token":)" + std::string(600, '[') + std::string(600, ']') + "}"), true},
      {"text that is not UTF-8", Reply::status(200, "{\"token\":\"t\xFF\xFE\",\"sig\":\"s\"}"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http->script(kTokenUrl, c.reply);
    const TwitchOutcome outcome = resolve("abc");
    EXPECT_FALSE(outcome.url.has_value());
    EXPECT_EQ(outcome.error, "TokenNotExists");
    const std::vector<std::string> expectedLines =
        c.logged ? std::vector<std::string>{"The operation couldn’t be completed. (TwitchErrors.TokenNotExists)"}
                 : std::vector<std::string>{};
    EXPECT_EQ(console.lines(), expectedLines);
  }
}

TEST_F(TwitchStreamRetrieverTest, ATokenAnswerUpToTheLimitIsTaken) {
  http->script(kTokenUrl, Reply::status(200, paddedTo(TwitchStreamRetriever::kMaxTokenBodyBytes)));
  EXPECT_TRUE(resolve("abc").url.has_value());
}

TEST_F(TwitchStreamRetrieverTest, ATokenAnswerThatNeverEndsRejectsAtTheDeadline) {
  http->script(kTokenUrl, Reply::hold());
  std::optional<std::string> error;
  makeRetriever()->getStreamUrl("abc").catch_([&](const platform::runtime::Error& e) { error = e.description(); });
  loop->advance(platform::net::HttpRequest::kDefaultDeadlineSeconds - 0.1);
  EXPECT_FALSE(error);
  loop->advance(0.1);
  EXPECT_EQ(error, "The operation couldn’t be completed. (TwitchErrors.TokenNotExists)");
}

// The HTTP client would remove a "." or ".." segment with the one before it, and the token request
// would reach another resource: such a channel sends nothing.
TEST_F(TwitchStreamRetrieverTest, ChannelsNamedAsDotSegmentsSendNothing) {
  for (const std::string url : {"https://player.twitch.tv/?channel=.", "https://player.twitch.tv/?channel=..",
                                "https://player.twitch.tv/?channel=%2E%2E", "https://player.twitch.tv/?channel=%2e."}) {
    const auto name = otv::twitchChannelName(url);
    ASSERT_TRUE(name) << url;
    const TwitchOutcome outcome = resolve(*name);
    EXPECT_EQ(outcome.error, "TokenNotExists") << url;
    EXPECT_EQ(console.lines(), std::vector<std::string>{"The operation couldn’t be completed. (TwitchErrors.TokenNotExists)"})
        << url;
  }
  EXPECT_TRUE(http->requests().empty());
  http->script("http://127.0.0.1:9/api/channels/.../access_token?client_id=xyz", Reply::status(200, "{}"));
  resolve("...");
  EXPECT_EQ(http->requests().size(), 1u) << "other names with dots are ordinary segments";
}

TEST_F(TwitchStreamRetrieverTest, PlaylistAddressThatIsNoUrlRejectsWithStreamUrlNotExists) {
  settings.set("OrvaneTVSDKNetwork", {{"Twitch_Api_Host_Environment", "Api"},
                                      {"Twitch_Playlist_Host_Environment", "Playlist"},
                                      {"Api", kApiHost},
                                      {"Playlist", "http://bad host"}});
  http->script(kTokenUrl, Reply::status(200, R"({"token":"t","sig":"s"})"));
  const TwitchOutcome outcome = resolve("abc");
  EXPECT_EQ(outcome.error, "StreamUrlNotExists");
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(TwitchStreamRetrieverTest, ServiceHostsDefaultToTheServicesOwnOverHttps) {
  settings.set("OrvaneTVSDKNetwork", {{"API_Host_Environment", "Prod"}, {"Prod", "https://api.example.com"}});
  const auto retriever = makeRetriever();
  EXPECT_EQ(retriever->getTokenAddress("abc", "xyz"),
            "https://api.twitch.tv/api/channels/abc/access_token?client_id=xyz");
  EXPECT_EQ(retriever->getM3U8Address("abc", "t", "s").rfind("https://usher.ttvnw.net/api/channel/hls/abc.m3u8?", 0),
            0u);
}

TEST_F(TwitchStreamRetrieverTest, PendingExchangeKeepsItsRetrieverUntilItSettles) {
  http->script(kTokenUrl, Reply::hold());
  std::optional<std::string> url;
  std::weak_ptr<TwitchStreamRetriever> weak;
  {
    auto retriever = makeRetriever();
    weak = retriever;
    retriever->getStreamUrl("abc").then([&](const platform::foundation::Url& result) { url = result.toString(); });
  }
  loop->runPending();
  EXPECT_FALSE(weak.expired());
  ASSERT_TRUE(http->completeHeld(kTokenUrl, Reply::status(200, R"({"token":"t","sig":"s"})")));
  loop->runPending();
  EXPECT_TRUE(url.has_value());
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace otvtest
