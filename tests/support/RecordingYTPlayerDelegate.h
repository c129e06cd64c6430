#pragma once

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Helpers/YouTube/YTPlayerViewDelegate.h"

namespace otvtest {

/// A YTPlayerView delegate that writes down every call as one line ("ready", "state playing",
/// "quality hd720", "error videoNotFound", "time 12.5") and answers with the background colour
/// and loading view a test set.
class RecordingYTPlayerDelegate : public otv::YTPlayerViewDelegate {
 public:
  void playerViewDidBecomeReady(otv::YTPlayerView&) override { heard.push_back("ready"); }
  void playerView(otv::YTPlayerView&, otv::YTPlayerError error) override {
    heard.push_back("error " + std::string(caseName(error)));
  }
  void playerView(otv::YTPlayerView&, float seconds) override {
    std::ostringstream text;
    text << "time " << seconds;
    heard.push_back(text.str());
    playTimes.push_back(seconds);
  }
  platform::ui::Color playerViewPreferredWebViewBackgroundColor(otv::YTPlayerView&) override { return background; }
  std::shared_ptr<platform::ui::View> playerViewPreferredInitialLoading(otv::YTPlayerView&) override {
    return loadingView;
  }
  void playerView(otv::YTPlayerView&, otv::YTPlaybackQuality quality) override {
    heard.push_back("quality " + std::string(caseName(quality)));
  }
  void playerView(otv::YTPlayerView&, otv::YTPlayerState state) override {
    heard.push_back("state " + std::string(caseName(state)));
  }

  bool hasHeard(const std::string& line) const { return std::find(heard.begin(), heard.end(), line) != heard.end(); }

  std::vector<std::string> heard;
  std::vector<float> playTimes;
  platform::ui::Color background = platform::ui::Color::black();
  std::shared_ptr<platform::ui::View> loadingView;
};

}  // namespace otvtest
