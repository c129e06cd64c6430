// A segment the HLS demuxer fetches that its server answers wrongly fails the item with the cause
// in words: never GStreamer's debug text (a source path, an element path, a line break).
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::runtime::RunLoop;

// A playlist of one segment, a byte range of /segment.ts (so the demuxer asks for a range), and
// that segment's wrong answers by path.
class WrongSegmentServer {
 public:
  WrongSegmentServer()
      : segment_(readSegment()),
        server_("wrong-segments", [this](SoupServerMessage* message, const std::string& path) { answer(message, path); }) {}

  std::string url(const std::string& answer) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/" + answer + "/playlist.m3u8";
  }
  const std::string& problem() const { return server_.problem(); }

 private:
  static std::string readSegment() {
    std::ifstream file(std::string(OTV_TEST_FIXTURES_DIR) + "/media/hls/segment00.ts", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void answer(SoupServerMessage* message, const std::string& path) {
    const std::string answer = path.substr(1, path.find('/', 1) - 1);
    if (path.ends_with("/playlist.m3u8")) {
      const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:4\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n#EXT-X-BYTERANGE:" +
                                   std::to_string(segment_.size() - 188) + "@188\nsegment.ts\n#EXT-X-ENDLIST\n";
      return ThreadedHttpServer::respond(message, "application/vnd.apple.mpegurl", playlist);
    }
    if (answer == "another-range") {
      // From the body's start, whatever was asked for.
      ThreadedHttpServer::respond(message, "video/mp2t", segment_.substr(0, segment_.size() - 188));
      soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
      soup_message_headers_set_content_range(soup_server_message_get_response_headers(message), 0,
                                             goffset(segment_.size()) - 189, goffset(segment_.size()));
      return;
    }
    if (answer == "refused") return ThreadedHttpServer::respondStatus(message, SOUP_STATUS_FORBIDDEN);
    ThreadedHttpServer::respondStatus(message, SOUP_STATUS_NOT_FOUND);
  }

  const std::string segment_;
  ThreadedHttpServer server_;
};

class SegmentFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = missingMediaPlayerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    ASSERT_EQ(server_.problem(), "");
  }

  WrongSegmentServer server_;
  std::unique_ptr<GStreamerMediaPlayer> player_ = std::make_unique<GStreamerMediaPlayer>();
};

// Before, the item's error was the demuxer's message with GStreamer's debug text joined to it:
// "The server answered with another range:\n/…/StreamSource.cpp(392): open (): /GstPlayBin:…".
TEST_F(SegmentFailureTest, TheItemFailsWithTheCauseInWordsAndNoDebugText) {
  struct Case {
    const char* answer;
    const char* cause;
  };
  for (const Case& c : {Case{"another-range", "The server answered with another range"},
                        Case{"refused", "The server refused the request"}, Case{"missing", "Not found"}}) {
    SCOPED_TRACE(c.answer);
    platform::runtime::LogCapture log;
    player_->replaceCurrentItem(server_.url(c.answer));
    player_->play();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->error().has_value(); }, 30));
    const std::string error = *player_->error();
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('/'), std::string::npos) << error;
    EXPECT_EQ(error.find("Gst"), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    for (const std::string& line : log.lines()) {
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_EQ(line.find(".cpp"), std::string::npos) << line;
    }
    player_->replaceCurrentItem(std::nullopt);
  }
}

}  // namespace
}  // namespace otvtest
