/*
 * Resolves Twitch channels with TwitchStreamRetriever against a loopback peer running
 * twitch/server.py, which is started with the accepted client id and a media server's VOD playlist
 * URL. The constructor points both the API host and the playlist host at the peer, so every
 * resolve in the fixture reaches it. resolve builds a fresh retriever for each call and returns a
 * TwitchOutcome that holds either a URL or an error name. The tests cover encoding of the channel
 * name, rejection of bad token answers, and playback of a resolved stream.
 */
#include "Helpers/Twitch/TwitchStreamRetriever.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "support/CannotRunHere.h"
#include "support/LoopbackPeer.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"
#include "support/TwitchResolution.h"
#include "support/HostSettings.h"

namespace otvtest {
namespace {

using otv::TwitchStreamRetriever;
using platform::runtime::RunLoop;

constexpr const char* kClientId = "client-1";

class TwitchStreamRetrieverPeerTest : public testing::Test {
 protected:
  // Runs after all members are built, so the peer's baseUrl is already known when the settings are
  // written.
  TwitchStreamRetrieverPeerTest() {
    settings.set("OrvaneTVSDKNetwork", {{"Twitch_Api_Host_Environment", "Loopback"},
                                        {"Twitch_Playlist_Host_Environment", "Loopback"},
                                        {"Loopback", peer.baseUrl()}});
  }

  TwitchOutcome resolve(const std::string& channel, const std::string& clientId = kClientId) {
    return resolveTwitchChannel(std::make_shared<TwitchStreamRetriever>(clientId), channel);
  }

  // Declared before peer because peer's initializer reads media's playlist URL; reordering these
  // members would pass an address from a media server that is not yet built.
  MediaTestServer media;
  LoopbackPeer peer{"twitch/server.py", {kClientId, media.url(MediaTestServer::Resource::vodPlaylist)}};
  HostSettings settings;
  platform::runtime::LogCapture console;
};

TEST_F(TwitchStreamRetrieverPeerTest, ChannelResolvesToAPlaylistTheServiceAccepts) {
  const TwitchOutcome outcome = resolve("some channel/é");
  ASSERT_TRUE(outcome.url) << outcome.error.value_or("");
  // rfind at position 0 is a prefix test. "some channel/é" must appear as
  // "some%20channel%2F%C3%A9": the space is %20, the slash %2F, and é its two UTF-8 bytes; the
  // trailing "?" shows that query parameters follow.
  EXPECT_EQ(outcome.url->rfind(peer.baseUrl() + "/api/channel/hls/some%20channel%2F%C3%A9.m3u8?", 0), 0u);

  // The playlist service checks that token and signature arrived exactly as issued.
  std::string playlist;
  bool answered = false;
  platform::net::HttpRequest request;
  request.url = *outcome.url;
  // Fetches the resolved address itself; only a successful result keeps its body, so a refused
  // request leaves playlist empty and fails the check below.
  platform::net::HttpClient::shared()->send(request, [&](const platform::net::HttpResult& result) {
    answered = true;
    if (result.succeeded()) playlist = result.body;
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
  EXPECT_EQ(playlist.rfind("#EXTM3U", 0), 0u) << playlist;
}

TEST_F(TwitchStreamRetrieverPeerTest, RefusedAndMalformedTokenAnswersRejectWithTokenNotExists) {
  // Each name asks the peer for a refused or malformed token answer; all must end in the same
  // error and no URL.
  for (const char* channel : {"refuse", "missing", "array", "notjson", "nosig", "notoken"}) {
    const TwitchOutcome outcome = resolve(channel);
    EXPECT_FALSE(outcome.url.has_value()) << channel;
    EXPECT_EQ(outcome.error, "TokenNotExists") << channel;
  }
  // A client id the peer was not started with is also refused.
  EXPECT_EQ(resolve("abc", "other-client").error, "TokenNotExists");
}

TEST_F(TwitchStreamRetrieverPeerTest, ResolvedStreamPlaysInTheSystemPlayerView) {
  if (std::string missing = missingGStreamerElement(); !missing.empty())
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  const TwitchOutcome outcome = resolve("abc");
  ASSERT_TRUE(outcome.url);

  class Heard final : public otv::OTVPlayerViewPlayback {
   public:
    void playerView(otv::OTVPlayerView&, otv::OTVPlayerState state) override {
      if (state == otv::OTVPlayerState::playing) playing = true;
    }
    void playerView(otv::OTVPlayerView&, float) override {}
    bool playing = false;
  };
  const auto heard = std::make_shared<Heard>();
  auto view = std::make_shared<otv::OTVDefaultPlayerView>(platform::ui::Rect(0, 0, 320, 180));
  view->setPlaybackDelegate(heard);
  view->play(*outcome.url);
  // Waits for both the playing state and a decoded frame surface, so a player that reports playing
  // before any frame arrives does not pass.
  EXPECT_TRUE(RunLoop::main().runUntil(
      [&] { return heard->playing && view->playerLayer()->frameSurface() != nullptr; }, 15));
  // Stops the player and releases the view, then pumps the run loop for 0.1 s so teardown runs
  // while the fixture's peer and server still exist.
  view->stop(true);
  view.reset();
  RunLoop::main().runUntil([] { return false; }, 0.1);
}

}  // namespace
}  // namespace otvtest
