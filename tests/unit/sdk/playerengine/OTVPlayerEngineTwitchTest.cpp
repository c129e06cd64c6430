/*
 * Tests the engine's Twitch path against a fake HTTP client and a manual run loop. A channel URL
 * is reduced to a channel name, a token request goes to the loopback API host, and the playlist
 * address that results is handed to a default player view. The fixture points both Twitch host
 * settings at loopback addresses and sets the stream app id, so each token request is exactly
 * kTokenUrl, which the tests script, hold or complete by hand. Tests then drain the loop with
 * runPending and check the player view, the journal of listener states and the console lines.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "EngineFixture.h"
#include "Helpers/Twitch/TwitchChannelName.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "support/HostSettings.h"

namespace otvtest {
namespace {

using otv::OTVPlatformType;
using otv::OTVPlayerEngine;
using platform::net::FakeHttpClient;
using Reply = FakeHttpClient::Reply;
using Strings = std::vector<std::string>;

constexpr const char* kTwitchCoverUrl = "http://127.0.0.1:9/cover.png";
constexpr const char* kChannelUrl = "https://player.twitch.tv/?channel=abc";
// The token request expected for channel abc combines the API host from the settings with the
// client id set in the constructor. Scripted replies are keyed on this exact string.
constexpr const char* kTokenUrl = "http://127.0.0.1:9/api/channels/abc/access_token?client_id=xyz";
// The playlist address without its query: the played URL must start with this plus "?", with the
// signature among the query items.
constexpr const char* kPlaylistPath = "http://127.0.0.1:10/api/channel/hls/abc.m3u8";
// The token in this reply is itself a JSON string. Its text must never reach the console, and sig
// s1g must appear in the played URL.
constexpr const char* kTokenBody = R"({"token":"{\"secret\":1}","sig":"s1g"})";

class OTVPlayerEngineTwitchTest : public EngineFixture {
 protected:
  OTVPlayerEngineTwitchTest() {
    // Each Twitch environment key names another key that holds a base address, so the API resolves
    // to port 9 and the playlist to port 10, as the expected URLs show.
    settings.set("OrvaneTVSDKNetwork", {{"Twitch_Api_Host_Environment", "Loopback_Api"},
                                        {"Twitch_Playlist_Host_Environment", "Loopback_Playlist"},
                                        {"Loopback_Api", "http://127.0.0.1:9"},
                                        {"Loopback_Playlist", "http://127.0.0.1:10"}});
    // Supplies the client_id that appears in kTokenUrl.
    otv::Constants::Twitch::setStreamAppId("xyz");
  }

  void playTwitch(const std::string& channelUrl = kChannelUrl) {
    // The videoTwitch platform type routes the URL through channel-name extraction and the token
    // exchange instead of playing it directly.
    engine->play(true, channelUrl, kTwitchCoverUrl, OTVPlatformType::videoTwitch);
  }
  /// The URL the newest media player was given ("item <url>"), or "".
  std::string playedUrl() const {
    // The first recorded call of the newest media player is taken to begin with "item "; stripping
    // that prefix leaves the address.
    const auto latest = env.latestMediaPlayer();
    if (!latest || latest->calls().empty()) return "";
    return latest->calls().front().substr(std::string("item ").size());
  }
  bool consoleHolds(const std::string& text) const {
    // Searches for a substring across every captured console line.
    for (const auto& line : console.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  HostSettings settings;
  // Borrowed pointer into the environment's HTTP fake; it is valid while env, a fixture member,
  // lives.
  FakeHttpClient* http = &env.http();
};

// The channel item wins wherever it sits, is percent-decoded, and ends at "&" or "#". With no
// channel item, the second piece of the query after splitting on "=" is used, which is why
// user=abc&x=1 gives abc&x. An empty or undecodable channel item gives nothing and does not fall
// back.
TEST(TwitchChannelNameTest, TheChannelQueryItemNamesTheChannelWithTheSecondPieceAsFallback) {
  const struct {
    std::string url;
    std::optional<std::string> name;
  } cases[] = {
      {"https://player.twitch.tv/?channel=abc", "abc"},
      {"https://player.twitch.tv/?channel=abc&parent=x.com", "abc"},
      {"https://player.twitch.tv/?parent=x.com&channel=abc#t=1", "abc"},
      {"https://player.twitch.tv/?channel=a%20b%2Fc", "a b/c"},
      {"https://twitch.example/?user=abc", "abc"},
      {"https://twitch.example/?user=abc&x=1", "abc&x"},
      {"https://player.twitch.tv/?channel=&parent=x.com", std::nullopt},
      {"https://player.twitch.tv/?channel=%zz&parent=x.com", std::nullopt},
      {"https://player.twitch.tv/?parent=x.com&channel=a%2", std::nullopt},
      {"https://www.twitch.tv/abc", std::nullopt},
      {"https://twitch.example/?user=", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(otv::twitchChannelName(c.url), c.name) << c.url;
}

// The token reply arrives only when the loop runs, so before that no view exists and nothing is
// shown. Afterwards the signed playlist plays live and is stored for later reuse.
TEST_F(OTVPlayerEngineTwitchTest, AChannelResolvesToItsPlaylistWhichPlaysAndIsRemembered) {
  http->script(kTokenUrl, Reply::status(200, kTokenBody));
  listen("a");
  playTwitch();
  EXPECT_EQ(engine->playerView(), nullptr) << "nothing plays before the playlist is known";
  EXPECT_EQ(stateShown(), "none") << "nothing is shown before the exchange settles";
  // Delivers the scripted token reply and runs every step that follows it.
  loop->runPending();

  ASSERT_TRUE(std::dynamic_pointer_cast<otv::OTVDefaultPlayerView>(engine->playerView()));
  const std::string played = playedUrl();
  // rfind at position 0 acts as a prefix check: the played URL is the playlist path followed by a
  // query.
  EXPECT_EQ(played.rfind(std::string(kPlaylistPath) + "?", 0), 0u) << played;
  EXPECT_NE(played.find("sig=s1g"), std::string::npos) << played;
  EXPECT_TRUE(layersShown());
  EXPECT_TRUE(engine->controlsLayer()->isLive());
  EXPECT_EQ(journal, (Strings{"a buffering", "a ready", "a playing"}));
  const Strings lines = engineLines();
  ASSERT_GE(lines.size(), 2u);
  // Both logged lines name the playlist without its query, so the signed part never appears in the
  // log.
  EXPECT_EQ(Strings(lines.end() - 2, lines.end()), (Strings{std::string("Twitch: stream url=") + kPlaylistPath,
                                                            std::string("play channelId: play url=") + kPlaylistPath}));
  EXPECT_FALSE(consoleHolds("secret")) << "the access token never reaches the console";

  // The remembered stream is the playlist: the return after a lost connection asks no new token.
  engine->pauseWhileLooseNetworkConnection(true);
  engine->playAfterLoosedNetworkConnection(true);
  loop->runPending();
  EXPECT_EQ(playedUrl(), played);
  // One request in total shows that the resume reused the stored address.
  EXPECT_EQ(http->requests().size(), 1u);
}

// A 404, a 200 body lacking sig, and no response at all each end the same way: a TokenNotExists
// error line, no player view, and the loading indicator still shown.
TEST_F(OTVPlayerEngineTwitchTest, AFailedExchangeOnlyWritesTheError) {
  for (const auto& reply : {Reply::status(404, "{}"), Reply::status(200, R"({"token":"t"})"), Reply::noResponse()}) {
    http->script(kTokenUrl, reply);
    // Puts the shown state back to loading before each round, so each round checks that the
    // failure leaves it there.
    engine->stateLoading();
    console.clear();
    playTwitch();
    loop->runPending();
    EXPECT_EQ(engine->playerView(), nullptr);
    EXPECT_EQ(stateShown(), "indicator");
    ASSERT_FALSE(engineLines().empty());
    EXPECT_EQ(engineLines().back(), "error The operation couldn’t be completed. (TwitchErrors.TokenNotExists)");
  }
  // Nothing was remembered: the empty address is played, and refused.
  console.clear();
  engine->playAfterLoosedNetworkConnection(true);
  EXPECT_EQ(engineLines(), (Strings{"play channelId: play url=",
                                    "OTVDefaultPlayerView: playback failed: refused a stream address: not absolute"}));
}

// A URL with no channel item and no query fallback stops before any HTTP request and leaves the
// previous view in place.
TEST_F(OTVPlayerEngineTwitchTest, AUrlWithoutAChannelNameWritesOneLineAndPlaysNothing) {
  // Plays a plain address first, so there is a view that must survive.
  engine->play("http://127.0.0.1:9/old.m3u8");
  const auto old = engine->playerView();
  console.clear();
  playTwitch("https://www.twitch.tv/abc");
  loop->runPending();
  EXPECT_EQ(engineLines(), Strings{"OTVPlayerEngine, play: no Twitch channel name"});
  EXPECT_TRUE(http->requests().empty());
  EXPECT_EQ(engine->playerView(), old);
}

// Starting Twitch play stops the current view at once, while the token request is still pending.
// Completing the request later must not produce a second stopped report.
TEST_F(OTVPlayerEngineTwitchTest, TheViewInPlaceIsHeardStoppingBeforeTheExchangeBegins) {
  // hold keeps the request pending until completeHeld is called, so the test can check the state
  // in the middle of the exchange.
  http->script(kTokenUrl, Reply::hold());
  engine->playWithM3u8(true, "http://127.0.0.1:9/old.m3u8", kTwitchCoverUrl, OTVPlatformType::videoOrvane);
  listen("a");
  playTwitch();
  EXPECT_EQ(journal, Strings{"a stopped"});
  EXPECT_EQ(engine->playerView(), nullptr);
  EXPECT_EQ(http->heldUrls(), Strings{kTokenUrl});

  journal.clear();
  ASSERT_TRUE(http->completeHeld(kTokenUrl, Reply::status(200, kTokenBody)));
  loop->runPending();
  EXPECT_EQ(journal, (Strings{"a buffering", "a ready", "a playing"})) << "no late stopped";
}

// Each step runs while the token request is held. Whether the reply then succeeds or fails, it
// must not replace the current view, change what is shown, or log the error or stream line. Plays
// leave nothing shown; stops show the stopped message.
TEST_F(OTVPlayerEngineTwitchTest, AnExchangeSettlingAfterANewerPlayOrAStopChangesNothing) {
  const struct {
    const char* name;
    std::function<void(OTVPlayerEngine&)> step;
    std::string shown;
  } cases[] = {
      {"play", [](OTVPlayerEngine& e) { e.play("http://127.0.0.1:9/newer.m3u8"); }, "none"},
      {"channel play",
       [](OTVPlayerEngine& e) {
         e.playWithM3u8(false, "http://127.0.0.1:9/newer.m3u8", kTwitchCoverUrl, OTVPlatformType::videoOrvane);
       },
       "none"},
      {"stop", [](OTVPlayerEngine& e) { e.stop(); }, "message Stream is stopped"},
      {"Twitch play naming no channel",
       [](OTVPlayerEngine& e) {
         // A Twitch play whose URL yields no channel still cancels the pending exchange and shows
         // the same stopped message as stop.
         e.play(true, "https://www.twitch.tv/abc", kTwitchCoverUrl, OTVPlatformType::videoTwitch);
       },
       "message Stream is stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& reply : {Reply::status(200, kTokenBody), Reply::status(404, "{}")}) {
      http->script(kTokenUrl, Reply::hold());
      playTwitch();
      c.step(*engine);
      // Taken after the step and before the reply, so the comparison shows that the reply changed
      // nothing.
      const auto current = engine->playerView();
      console.clear();
      ASSERT_TRUE(http->completeHeld(kTokenUrl, reply));
      loop->runPending();
      EXPECT_EQ(engine->playerView(), current);
      EXPECT_EQ(stateShown(), c.shown);
      EXPECT_FALSE(consoleHolds("error ")) << "the retriever's own line only";
      EXPECT_FALSE(consoleHolds("Twitch: stream url="));
    }
  }
}

// The pending exchange holds a strong reference to the engine. Dropping the fixture's pointer
// frees the engine only after the held reply completes and the loop runs. By then its views are
// gone from the root, and no media player was made because the engine had been stopped.
TEST_F(OTVPlayerEngineTwitchTest, APendingExchangeHoldsTheEngineOnlyUntilItSettles) {
  http->script(kTokenUrl, Reply::hold());
  playTwitch();
  const std::weak_ptr<OTVPlayerEngine> weak = engine;
  engine->stop();
  engine.reset();
  loop->runPending();
  EXPECT_FALSE(weak.expired()) << "the exchange's steps hold it";
  ASSERT_TRUE(http->completeHeld(kTokenUrl, Reply::status(200, kTokenBody)));
  loop->runPending();
  EXPECT_TRUE(weak.expired());
  // Only the host view remains under the root.
  EXPECT_EQ(root->subviews(), std::vector<std::shared_ptr<platform::ui::View>>{hostView});
  EXPECT_TRUE(env.latestMediaPlayer() == nullptr) << "the stopped engine played nothing";
}

}  // namespace
}  // namespace otvtest
