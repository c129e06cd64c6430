#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Testing/Media/FakeMediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/ManualRunLoop.h"

namespace {

using platform::media::FakeMediaPlayer;
using platform::media::MediaPlayer;
using Key = MediaPlayer::Key;

// Records which values were reported changed, and what the player held when each was.
struct Recorder {
  explicit Recorder(MediaPlayer& player) : player(player) {
    for (auto [key, name] : {std::pair{Key::rate, "rate"}, std::pair{Key::playbackLikelyToKeepUp, "likely"},
                             std::pair{Key::error, "error"}}) {
      ids.push_back(player.addObserver(key, [this, name = std::string(name)] { seen.push_back(describe(name)); }));
    }
  }
  std::string describe(const std::string& name) const {
    if (name == "rate") return "rate " + std::to_string(static_cast<int>(player.rate()));
    if (name == "likely") return std::string("likely ") + (player.isPlaybackLikelyToKeepUp() ? "yes" : "no");
    return "error " + player.error().value_or("none");
  }
  std::vector<std::string> take() { return std::exchange(seen, {}); }

  MediaPlayer& player;
  std::vector<MediaPlayer::ObserverId> ids;
  std::vector<std::string> seen;
};

struct Step {
  const char* what;
  std::function<void(FakeMediaPlayer&)> act;
  std::vector<std::string> reported;
};

// The rules of MediaPlayer, step by step: what each call or event reports, and nothing else.
TEST(FakeMediaPlayerTest, RateIsTheRequestedRateAndTheFlagFollowsTheItem) {
  auto loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> mainLoop{platform::runtime::RunLoop::service(), loop};
  FakeMediaPlayer player;
  Recorder recorder(player);
  const std::string a = "http://127.0.0.1/a.m3u8";
  const std::string b = "http://127.0.0.1/b.m3u8";

  const std::vector<Step> steps = {
      {"new item: the key path changes even though the flag stays false",
       [&](FakeMediaPlayer& p) { p.replaceCurrentItem(a); }, {"likely no"}},
      {"play: rate 1 at once, before anything is buffered", [](FakeMediaPlayer& p) { p.play(); }, {"rate 1"}},
      {"play again: no change", [](FakeMediaPlayer& p) { p.play(); }, {}},
      {"enough buffered", [](FakeMediaPlayer& p) { p.setLikelyToKeepUp(true); }, {"likely yes"}},
      {"buffering: the flag drops, the rate stays", [](FakeMediaPlayer& p) { p.setLikelyToKeepUp(false); },
       {"likely no"}},
      {"not likely again: no change", [](FakeMediaPlayer& p) { p.setLikelyToKeepUp(false); }, {}},
      {"buffered again", [](FakeMediaPlayer& p) { p.setLikelyToKeepUp(true); }, {"likely yes"}},
      {"pause: rate 0", [](FakeMediaPlayer& p) { p.pause(); }, {"rate 0"}},
      {"pause while paused", [](FakeMediaPlayer& p) { p.pause(); }, {}},
      {"resume", [](FakeMediaPlayer& p) { p.play(); }, {"rate 1"}},
      {"replacing the item keeps the requested rate", [&](FakeMediaPlayer& p) { p.replaceCurrentItem(b); },
       {"likely no"}},
      {"the end of the item: rate 0", [](FakeMediaPlayer& p) { p.endCurrentItem(); }, {"rate 0"}},
      {"play on an ended item changes nothing", [](FakeMediaPlayer& p) { p.play(); }, {}},
      {"a new item can play again", [&](FakeMediaPlayer& p) { p.replaceCurrentItem(a); }, {"likely no"}},
      {"play", [](FakeMediaPlayer& p) { p.play(); }, {"rate 1"}},
      {"buffered", [](FakeMediaPlayer& p) { p.setLikelyToKeepUp(true); }, {"likely yes"}},
      {"failure: the error first, then rate 0, then the flag",
       [](FakeMediaPlayer& p) { p.failCurrentItem("Not Found"); }, {"error Not Found", "rate 0", "likely no"}},
      {"the same failure again", [](FakeMediaPlayer& p) { p.failCurrentItem("Not Found"); }, {}},
      {"play on a failed item changes nothing", [](FakeMediaPlayer& p) { p.play(); }, {}},
      {"a new item clears the flag and the failure", [&](FakeMediaPlayer& p) { p.replaceCurrentItem(b); },
       {"likely no", "error none"}},
      {"no item", [](FakeMediaPlayer& p) { p.replaceCurrentItem(std::nullopt); }, {"likely no"}},
  };
  for (const Step& step : steps) {
    step.act(player);
    EXPECT_EQ(recorder.take(), step.reported) << step.what;
  }
  loop->runPending();
  EXPECT_TRUE(recorder.take().empty()) << "nothing is delivered later";
  EXPECT_EQ(player.calls(),
            (std::vector<std::string>{"item " + a, "play", "play", "pause", "pause", "play", "item " + b, "play",
                                      "item " + a, "play", "play", "item " + b, "item none"}));
  EXPECT_FALSE(player.currentItemUrl().has_value());
}

TEST(FakeMediaPlayerTest, RemovingObservationsIsSafeAtAnyTime) {
  FakeMediaPlayer player;
  std::vector<std::string> seen;
  MediaPlayer::ObserverId second = 0;
  // The first observer ends the second one while the change is being told.
  MediaPlayer::ObserverId first = player.addObserver(Key::rate, [&] {
    seen.push_back("first");
    player.removeObserver(second);
  });
  second = player.addObserver(Key::rate, [&] { seen.push_back("second"); });
  player.setRate(1);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});

  player.removeObserver(first);
  player.removeObserver(first);
  player.removeObserver(12345);
  player.setRate(0);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
}

TEST(FakeMediaPlayerTest, KeepsTheVideoSinkWithoutOwningIt) {
  FakeMediaPlayer player;
  auto view = std::make_shared<platform::render::VideoLayerView>();
  player.setVideoSink(view);
  EXPECT_EQ(player.videoSink().get(), static_cast<platform::render::VideoFrameSink*>(view.get()));
  view.reset();
  EXPECT_EQ(player.videoSink(), nullptr);
}

TEST(FakeMediaPlayerTest, MakeUsesTheInstalledFactoryUntilReset) {
  auto fake = std::make_shared<FakeMediaPlayer>();
  {
    platform::runtime::ScopedService installed{MediaPlayer::service(),
                                               std::make_shared<MediaPlayer::Factory>([fake] { return fake; })};
    EXPECT_EQ(MediaPlayer::make(), fake);
  }
  auto real = MediaPlayer::make();
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(dynamic_cast<FakeMediaPlayer*>(real.get()), nullptr);
}

}  // namespace
