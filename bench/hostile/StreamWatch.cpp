#include "bench/hostile/StreamWatch.h"

#include <glib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Media/PipelineTeardown.h"
#include "bench/hostile/Common.h"
#include "support/MediaTestServer.h"

namespace otvbench {

namespace {

std::string liveUrl() {
  static auto* server = new otvtest::MediaTestServer;
  return server->url(otvtest::MediaTestServer::Resource::livePlaylist);
}

}  // namespace

// Counts the frames it is shown and keeps none. The player shows them on the main thread; the
// count is atomic so that it may be read from any.
class CountingSink final : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override {
    if (width <= 0 || height <= 0 || bgrx == nullptr || stride < static_cast<std::size_t>(width) * 4) return false;
    frames_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void clearFrame() override {}
  int frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> frames_{0};
};

StreamWatch::StreamWatch() : sink_(std::make_shared<CountingSink>()), player_(platform::media::MediaPlayer::make()) {
  if (!player_) return;
  player_->setVideoSink(sink_);
  player_->replaceCurrentItem(liveUrl());
  player_->play();
}

StreamWatch::~StreamWatch() {
  if (!player_) return;
  player_->replaceCurrentItem(std::nullopt);
  player_.reset();
  // The item's pipeline is freed on the teardown thread while the loop turns.
  longestTurn([] { return platform::media::PipelineTeardown::waitUntilIdle(0); }, 30);
}

bool StreamWatch::waitUntilPlaying(double seconds) {
  const auto playing = [this] { return player_ && player_->rate() == 1 && sink_->frames() > 0; };
  longestTurn([&] { return playing() || failure().has_value(); }, seconds);
  played_ = played_ || playing();
  return playing() && !failure();
}

int StreamWatch::frames() const { return sink_->frames(); }

std::optional<std::string> StreamWatch::failure() const {
  if (!player_) return "no media player";
  if (player_->error()) return "the player failed: " + *player_->error();
  if (played_ && player_->rate() != 1) return "the player stopped";
  return std::nullopt;
}

}  // namespace otvbench
