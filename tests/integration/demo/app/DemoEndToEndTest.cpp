// The demo run end to end: the demo host app plays the demo channel headless from the local
// backend for about 15 s, and the test checks what a viewer and the broadcaster would see.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/DemoBackend.h"
#include "support/PeerProcess.h"
#include "support/PrivateXvfb.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

constexpr double kDemoSeconds = 16;
// The expanded poll reveals its options with animations; their vote buttons take taps after this.
constexpr double kOptionsRevealSeconds = 3;
// Everything the run may take on a loaded machine, start-up and wind-down included.
constexpr double kRunLimitSeconds = 150;

struct Rgb {
  int red;
  int green;
  int blue;
};

// The colours the backend paints its overlay pictures in (Demo/backend/images.py) and the poll's
// background (Demo/backend/demo_channel.py).
const std::map<std::string, Rgb> kOverlayColours = {
    {"demo-image", {224, 32, 144}}, {"demo-banner", {16, 160, 176}}, {"demo-poll-overlay", {242, 194, 0}}};
const Rgb kChangedImageColour{240, 128, 16};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// One overlay's time on screen as the demo reported it, in seconds of the demo's run: from the
// moment it is drawn (`on`, maybe still entering), through the end of its enter animation
// (`shown`, the SDK's show report), to the moment it is no longer drawn (`off`).
struct Showing {
  double on = 0;
  std::optional<double> shown;
  std::optional<double> off;
  Rect frame;
};

struct Frame {
  double seconds;
  std::string path;
};

// What the demo printed, read line by line.
struct DemoRun {
  double startedAt = 0;  // monotonic seconds of the demo's t=0
  double latest = 0;     // the time of the latest line
  std::vector<std::string> lines;
  std::optional<double> firstVideoFrame;
  std::map<std::string, std::vector<Showing>> showings;
  std::vector<Frame> frames;
  std::vector<std::string> analytics;
  std::vector<std::string> failures;
  std::optional<int> exitStatus;

  // Takes one line; returns the event it carried ("" for none).
  std::string take(const std::string& line) {
    lines.push_back(line);
    static const std::regex pattern(R"(^demo: t=([0-9.]+) (.*)$)");
    std::smatch match;
    if (!std::regex_match(line, match, pattern)) return "";
    const double t = std::stod(match[1]);
    latest = t;
    const std::string what = match[2];
    std::smatch detail;
    static const std::regex started(R"(^started, monotonic clock ([0-9.]+)$)");
    static const std::regex onScreen(R"(^overlay on screen (\S+) \(.*\) at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+)$)");
    static const std::regex moved(R"(^overlay moved (\S+) at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+)$)");
    static const std::regex offScreen(R"(^overlay off screen (\S+)$)");
    static const std::regex frame(R"(^frame [0-9]+ (\S+)$)");
    auto rect = [&](int first) {
      return Rect{std::stod(detail[first]), std::stod(detail[first + 1]), std::stod(detail[first + 2]),
                  std::stod(detail[first + 3])};
    };
    if (std::regex_match(what, detail, started)) {
      startedAt = std::stod(detail[1]);
    } else if (what.rfind("overlay shown ", 0) == 0) {
      const std::string id = what.substr(14);
      if (!showings[id].empty() && !showings[id].back().shown) showings[id].back().shown = t;
      return "shown " + id;
    } else if (what == "first video frame") {
      firstVideoFrame = t;
    } else if (std::regex_match(what, detail, onScreen)) {
      showings[detail[1]].push_back(Showing{t, std::nullopt, std::nullopt, rect(2)});
      return "on " + std::string(detail[1]);
    } else if (std::regex_match(what, detail, moved)) {
      if (!showings[detail[1]].empty()) showings[detail[1]].back().frame = rect(2);
      return "moved " + std::string(detail[1]);
    } else if (std::regex_match(what, detail, offScreen)) {
      if (!showings[detail[1]].empty()) showings[detail[1]].back().off = t;
    } else if (std::regex_match(what, detail, frame)) {
      frames.push_back(Frame{t, detail[1]});
    } else if (what.rfind("analytics ", 0) == 0 && what.find(':') != std::string::npos) {
      analytics.push_back(what);
    } else if (what.rfind("failed ", 0) == 0) {
      failures.push_back(what);
    }
    return "";
  }

  std::string transcript() const {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }
};

// The share of the pixels of `rect` (shrunk by a margin against anti-aliased edges and the fade)
// within a small distance of `colour`; none when the picture cannot be read.
std::optional<double> colourShare(const std::string& path, const Rect& rect, const Rgb& colour) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return std::nullopt;
  }
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int margin = 3;
  const int left = std::max(0, static_cast<int>(rect.x) + margin);
  const int top = std::max(0, static_cast<int>(rect.y) + margin);
  const int right = std::min(width, static_cast<int>(rect.x + rect.width) - margin);
  const int bottom = std::min(height, static_cast<int>(rect.y + rect.height) - margin);
  long matching = 0;
  long total = 0;
  for (int y = top; y < bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = left; x < right; ++x) {
      const std::uint32_t pixel = row[x];
      const int red = (pixel >> 16) & 0xFF;
      const int green = (pixel >> 8) & 0xFF;
      const int blue = pixel & 0xFF;
      ++total;
      if (std::abs(red - colour.red) <= 16 && std::abs(green - colour.green) <= 16 && std::abs(blue - colour.blue) <= 16)
        ++matching;
    }
  }
  cairo_surface_destroy(image);
  return total == 0 ? 0.0 : static_cast<double>(matching) / static_cast<double>(total);
}

// The broadcaster's writes as the backend printed them: "<op> <overlay>" -> monotonic seconds.
std::map<std::string, double> broadcasterWrites(DemoBackend& backend) {
  std::map<std::string, double> writes;
  static const std::regex pattern(R"(^broadcaster: (add|change|remove) (\S+) at ([0-9.]+)$)");
  for (const auto& line : backend.lines()) {
    std::smatch match;
    if (std::regex_match(line, match, pattern)) {
      const std::string key = std::string(match[1]) + " " + std::string(match[2]);
      if (!writes.count(key)) writes[key] = std::stod(match[3]);
    }
  }
  return writes;
}

class DemoEndToEndTest : public ::testing::Test {
 protected:
  // Runs the demo to its end, tapping the poll's vote button and then its first option as soon
  // as each is on screen. Checks on the backend while the channel plays are made here too.
  void runDemo() {
    PeerProcess demo({OTV_DEMO_APP, "--headless", "--channel", "demo", "--seconds", std::to_string(kDemoSeconds),
                      "--fps", "4", "--frames", frames.path().string(), "--settings", backend.settingsFolder()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRunLimitSeconds);
    bool tappedVote = false;
    bool tappedOption = false;
    std::optional<double> expandedAt;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = demo.readLine(1);
      if (!line) {
        if (auto status = demo.waitForExit(0)) {
          while (auto rest = demo.readLine(0.5)) run.take(*rest);
          run.exitStatus = status;
          break;
        }
        continue;
      }
      const std::string event = run.take(*line);
      if (run.firstVideoFrame && !viewersWhilePlaying) viewersWhilePlaying = backend.state()["viewers"].size();
      if (event == "shown demo-poll-overlay" && !tappedVote) {
        const Rect poll = run.showings["demo-poll-overlay"].back().frame;
        // Collapsed, the vote button fills the lower part of the poll, below its title.
        tappedVote = demo.writeLine(point(poll.x + poll.width / 2, poll.y + poll.height * 0.8));
      } else if (event == "moved demo-poll-overlay" && tappedVote && !expandedAt) {
        expandedAt = run.latest;
      } else if (expandedAt && !tappedOption && run.latest > *expandedAt + kOptionsRevealSeconds) {
        const Rect poll = run.showings["demo-poll-overlay"].back().frame;
        // Expanded, each option shows its picture, its title and its own vote button at the
        // bottom: press the first option's.
        tappedOption = demo.writeLine(point(poll.x + poll.width * 0.25, poll.y + poll.height * 0.925));
      }
    }
    if (!run.exitStatus) run.exitStatus = demo.terminate();
  }

  static std::string point(double x, double y) {
    return "tap " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
  }

  DemoBackend backend;
  ScratchFolder frames;
  DemoRun run;
  std::optional<std::size_t> viewersWhilePlaying;
};

TEST_F(DemoEndToEndTest, PlaysTheDemoChannelWithItsLiveOverlaysVotesAndReports) {
  const int votesBefore = backend.state()["votes"]["home"].get<int>() + backend.state()["votes"]["away"].get<int>();
  runDemo();
  SCOPED_TRACE(run.transcript());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.failures.empty());

  // The video plays.
  ASSERT_TRUE(run.firstVideoFrame.has_value());
  ASSERT_FALSE(run.frames.empty());

  // The viewer is present while playing and gone after stop.
  EXPECT_EQ(viewersWhilePlaying, 1u);
  nlohmann::json viewersAfter;
  for (int i = 0; i < 50 && !(viewersAfter = backend.state()["viewers"]).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(viewersAfter.empty()) << viewersAfter.dump();
  EXPECT_EQ(backend.state()["viewersSeen"].size(), 1u);

  // Each overlay comes on screen after the broadcaster adds it and leaves after it removes it.
  const auto writes = broadcasterWrites(backend);
  for (const auto& overlay : kOverlayColours) {
    const std::string& id = overlay.first;
    const Rgb& colour = overlay.second;
    SCOPED_TRACE(id);
    ASSERT_TRUE(writes.count("add " + id)) << "the broadcaster never added it";
    ASSERT_TRUE(writes.count("remove " + id)) << "the broadcaster never removed it";
    const auto& showings = run.showings[id];
    ASSERT_FALSE(showings.empty()) << "never on screen";
    EXPECT_GE(run.startedAt + showings.front().on, writes.at("add " + id));
    const auto left = std::find_if(showings.begin(), showings.end(), [&](const Showing& showing) {
      return showing.off && run.startedAt + *showing.off >= writes.at("remove " + id);
    });
    ASSERT_NE(left, showings.end()) << "did not leave the screen after the broadcaster removed it";
    const double nextOn = std::next(left) == showings.end() ? 1e9 : std::next(left)->on;

    // Its pixels are in the frames while it is shown, and gone once it has left.
    int framesShowing = 0;
    int framesAfter = 0;
    for (const auto& frame : run.frames) {
      for (const auto& showing : showings) {
        if (!showing.shown || !showing.off || frame.seconds <= *showing.shown + 0.2 ||
            frame.seconds >= *showing.off - 0.3)
          continue;
        const bool changedImage = id == "demo-image" && writes.count("change demo-image") &&
                                  run.startedAt + showing.on > writes.at("change demo-image");
        auto share = colourShare(frame.path, showing.frame, changedImage ? kChangedImageColour : colour);
        ASSERT_TRUE(share.has_value()) << frame.path;
        EXPECT_GT(*share, 0.15) << frame.path << " at " << frame.seconds << " s";
        ++framesShowing;
      }
      if (frame.seconds > *left->off + 1.5 && frame.seconds < nextOn) {
        auto share = colourShare(frame.path, left->frame, colour);
        ASSERT_TRUE(share.has_value()) << frame.path;
        EXPECT_LT(*share, 0.02) << frame.path << " at " << frame.seconds << " s";
        ++framesAfter;
      }
    }
    EXPECT_GT(framesShowing, 0);
    EXPECT_GT(framesAfter, 0);
  }

  // The vote from the poll reached the backend and was counted.
  EXPECT_EQ(backend.state()["votes"]["home"].get<int>() + backend.state()["votes"]["away"].get<int>(), votesBefore + 1);

  // Analytics: the live-channel view and the overlay shows, printed and at the collector.
  auto printed = [&](const std::string& text) {
    return std::any_of(run.analytics.begin(), run.analytics.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(printed("analytics VIDEO VIEW: Play Channel Live"));
  EXPECT_TRUE(printed("analytics OVERLAY VIEW: Play Stream overlay=demo-image"));
  std::map<std::string, int> collected;
  for (const auto& upload : backend.collected()) {
    if (!upload["body"].is_object()) continue;
    for (const auto& [collection, events] : upload["body"].items()) collected[collection] += static_cast<int>(events.size());
  }
  EXPECT_GE(collected["VIDEO VIEW"], 1);
  EXPECT_GE(collected["OVERLAY VIEW"], 3);
}

TEST(DemoInAWindow, ShowsThePlayerInAWindowWhenThereIsADisplayAndTakesTaps) {
  DemoBackend backend;
  PrivateXvfb display;
  if (auto problem = display.start()) GTEST_SKIP() << *problem;
  ScratchFolder frames;
  // Generous time for a slow machine: the run ends as soon as the tap was taken.
  PeerProcess demo({OTV_DEMO_APP, "--channel", "demo", "--seconds", "40", "--frames", frames.path().string(),
                    "--settings", backend.settingsFolder()});
  DemoRun run;
  bool tapped = false;
  bool quitting = false;
  while (auto line = demo.readLine(60)) {
    run.take(*line);
    if (run.firstVideoFrame && !tapped) tapped = demo.writeLine("tap 480 270");
    if (!quitting && line->find("tap at 480,270 taken by") != std::string::npos) quitting = demo.writeLine("quit");
  }
  EXPECT_EQ(demo.waitForExit(30), 0) << run.transcript();
  const std::string said = run.transcript();
  EXPECT_NE(said.find("showing the player in a window"), std::string::npos) << said;
  EXPECT_TRUE(run.firstVideoFrame.has_value()) << said;
  EXPECT_NE(said.find("tap at 480,270 taken by"), std::string::npos) << said;
  EXPECT_TRUE(run.frames.empty()) << "a window writes no frames";
}

TEST(DemoWithoutBackend, SaysTheBackendIsNotRunning) {
  ScratchFolder settings;
  settings.write("OrvaneTVSDKNetwork.plist",
                 R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                 R"(<key>API_Host_Environment</key><string>Demo</string>)"
                 R"(<key>Demo</key><string>http://127.0.0.1:9</string></dict></plist>)");
  ScratchFolder frames;
  PeerProcess demo({OTV_DEMO_APP, "--headless", "--seconds", "5", "--frames", frames.path().string(), "--settings",
                    settings.path().string()});
  std::string said;
  while (auto line = demo.readLine(30)) said += *line + "\n";
  EXPECT_EQ(demo.waitForExit(30), 3);
  EXPECT_NE(said.find("the demo backend is not running: the REST API does not answer at 127.0.0.1:9"), std::string::npos)
      << said;
}

}  // namespace
}  // namespace otvtest
