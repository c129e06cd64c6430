#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Geometry.h"

namespace demo {

/// A tap the demo sends by itself: `seconds` after it started, at `point` of the player.
struct ScheduledTap {
  double seconds = 0;
  platform::ui::Point point;
};

/// How one run of the demo goes, from its command line.
struct DemoOptions {
  enum class Mode { automatic, window, headless };

  std::string channelId = "demo";
  Mode mode = Mode::automatic;
  /// How long to play; none: until the window closes (headless: 30 s).
  std::optional<double> seconds;
  /// Headless: where the frames and the contact sheet go, and how many frames a second.
  std::string framesDirectory = "demo-frames";
  double framesPerSecond = 2;
  /// The player's size in points (the window's and the frames').
  platform::ui::Size size{960, 540};
  std::vector<ScheduledTap> taps;
  /// The folder holding the host settings files; none: the one the executable is in.
  std::optional<std::string> settingsDirectory;
  /// Also show the SDK's own console lines.
  bool verbose = false;

  /// The options of `arguments` (without the program name), or the problem with them.
  static DemoOptions parse(const std::vector<std::string>& arguments, std::string& problem);
  static const char* usage();
};

}  // namespace demo
