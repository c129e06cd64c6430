#include "Platform/Media/GStreamerMediaPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;

// Only http and https addresses reach GStreamer: anything else would open a file, bind a socket
// or read a descriptor of the host process. A refused address fails the item within the call, as
// an item that cannot play does (the error; the rate, never 1 without media, stays 0), with one
// console line that does not repeat the address.
TEST(GStreamerMediaPlayerTest, AnAddressThatIsNotHttpOrHttpsFailsTheItemAtOnceWithOneLine) {
  struct Case {
    std::string url;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"file:///etc/passwd", "not http or https"},
      {"FILE:///etc/passwd", "not http or https"},
      {"udp://127.0.0.1:5004", "not http or https"},
      {"fd://0", "not http or https"},
      {"rtsp://127.0.0.1/stream?token=secret", "not http or https"},
      {"data:application/x-mpegurl,x", "not http or https"},
      {"http:///etc/passwd", "no host"},
      {"//127.0.0.1/live.m3u8", "not absolute"},
      {"/etc/passwd", "not absolute"},
      {"not a url", "not a URL"},
      {"", "not absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    GStreamerMediaPlayer player;
    std::vector<std::string> heard;
    player.addObserver(MediaPlayer::Key::error, [&] { heard.push_back("error"); });
    player.addObserver(MediaPlayer::Key::rate, [&] { heard.push_back("rate " + std::to_string(int(player.rate()))); });
    platform::runtime::LogCapture log;
    player.play();
    heard.clear();
    player.replaceCurrentItem(c.url);

    const std::string text = "refused a stream address: " + c.reason;
    EXPECT_EQ(player.error(), text);
    EXPECT_EQ(heard, std::vector<std::string>{"error"});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"GStreamerMediaPlayer: " + text});
    EXPECT_FALSE(player.isPlaybackLikelyToKeepUp());
    player.play();
    EXPECT_EQ(player.rate(), 0) << "a refused item does not play";
  }
}

}  // namespace
}  // namespace otvtest
