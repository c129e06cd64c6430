// The demo run end to end: the instrumented build of the demo host app plays the demo channel
// headless from the local backend, acting as a viewer by itself, until it has shown everything the
// test checks (the broadcaster's first cycle and the database connection back after the backend's
// drop, about 20 s on a quiet machine), and the test checks what a viewer and the broadcaster would
// see.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Demo/app/FrameRecorder.h"
#include "Demo/media/Palette.h"
#include "DemoRun.h"
#include "TcpRelay.h"
#include "support/CannotRunHere.h"
#include "support/DemoBackend.h"
#include "support/PeerProcess.h"
#include "support/PrivateXvfb.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

using demo::palette::Rgb;

// The run ends on the test's "quit" once the app has shown what the test checks; this bounds it
// should that never come.
constexpr double kDemoSeconds = 150;
constexpr double kFramesPerSecond = 4;
// Everything the run may take on a loaded machine, start-up and wind-down included.
constexpr double kRunLimitSeconds = 200;
// How long after an overlay left the screen its pixels are looked for in the frames (and must be
// gone): its exit animation has ended by then.
constexpr double kGoneSeconds = 1.5;

// The colour that fills most of each overlay: the pictures' (Demo/media/Palette.h), and the
// poll's panel in the broadcaster's record (Demo/backend/demo_channel.py).
const std::map<std::string, Rgb> kOverlayColours = {{"demo-image", demo::palette::kSponsorVolta},
                                                    {"demo-banner", demo::palette::kLowerThird},
                                                    {"demo-poll-overlay", Rgb{0x40, 0x30, 0xA0}}};

// The share of the pixels of `rect` (shrunk by a margin against anti-aliased edges and the fade)
// within a small distance of `colour`; none when the picture cannot be read.
std::optional<double> colourShare(const std::string& path, const DemoRect& rect, const Rgb& colour) {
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
      if (std::abs(red - colour.red) <= 16 && std::abs(green - colour.green) <= 16 &&
          std::abs(blue - colour.blue) <= 16)
        ++matching;
    }
  }
  cairo_surface_destroy(image);
  return total == 0 ? 0.0 : static_cast<double>(matching) / static_cast<double>(total);
}

// The broadcaster's writes as the backend printed them: "<op> <overlay>" -> the monotonic
// seconds of each such write, in order (the broadcaster plays its timeline again every cycle).
std::map<std::string, std::vector<double>> broadcasterWrites(DemoBackend& backend) {
  std::map<std::string, std::vector<double>> writes;
  static const std::regex pattern(R"(^broadcaster: (add|change|remove) (\S+) at ([0-9.]+)$)");
  for (const auto& line : backend.lines()) {
    std::smatch match;
    if (std::regex_match(line, match, pattern))
      writes[std::string(match[1]) + " " + std::string(match[2])].push_back(std::stod(match[3]));
  }
  return writes;
}

// Of `showings`, those of overlay `id`, the one in which it left the screen when it should, or
// their end: the image and the poll after the broadcaster first removed them, the banner once the
// viewer closed it.
std::vector<DemoShowing>::const_iterator leftWhenItShould(const DemoRun& run, const std::vector<DemoShowing>& showings,
                                                          const std::map<std::string, std::vector<double>>& writes,
                                                          const std::string& id) {
  const bool closedByViewer = id == "demo-banner";
  const std::optional<double> closedBanner = run.timeOf("viewer: closes the banner");
  const auto removes = writes.find("remove " + id);
  if (closedByViewer ? !closedBanner : removes == writes.end()) return showings.end();
  return std::find_if(showings.begin(), showings.end(), [&](const DemoShowing& showing) {
    if (!showing.off) return false;
    return closedByViewer ? *showing.off >= *closedBanner : run.startedAt + *showing.off >= removes->second.front();
  });
}

// Whether the app has shown everything the test checks: the database connection back after a loss,
// the vote counted, and each overlay gone from the screen when it should, with a frame drawn more
// than kGoneSeconds after.
bool showedEverythingChecked(const DemoRun& run, DemoBackend& backend) {
  if (!run.timeOf("realtime database connection back") || !run.timeOf("vote counted by the backend: ")) return false;
  const auto writes = broadcasterWrites(backend);
  for (const auto& overlay : kOverlayColours) {
    const auto showings = run.showings.find(overlay.first);
    if (showings == run.showings.end()) return false;
    const auto left = leftWhenItShould(run, showings->second, writes, overlay.first);
    if (left == showings->second.end()) return false;
    if (run.frames.empty() || run.frames.back().seconds <= *left->off + kGoneSeconds) return false;
  }
  return true;
}

// Each loss is told once and each return once, in turn: never two of the same in a row, and the
// first is a loss.
void expectLostAndBackInTurn(const DemoRun& run) {
  bool lost = false;
  for (const auto& [seconds, event] : run.events) {
    if (event.rfind("realtime database connection lost", 0) == 0) {
      EXPECT_FALSE(lost) << "a second loss without a return, at " << seconds << " s";
      lost = true;
    } else if (event.rfind("realtime database connection back", 0) == 0) {
      EXPECT_TRUE(lost) << "a return without a loss, at " << seconds << " s";
      lost = false;
    }
  }
}

// The example tap of the demo's options text: "--tap T:X,Y taps the poll's VOTE NOW button".
struct ExampleTap {
  double seconds = 0, x = 0, y = 0;
};
std::optional<ExampleTap> exampleTap() {
  std::ifstream file(std::string(OTV_DEMO_SOURCE_DIR) + "/app/usage.txt");
  std::stringstream text;
  text << file.rdbuf();
  static const std::regex pattern(R"(Example: .*--tap ([0-9.]+):([0-9]+),([0-9]+) taps the poll's VOTE NOW button)");
  std::smatch match;
  const std::string all = text.str();
  if (!std::regex_search(all, match, pattern)) return std::nullopt;
  return ExampleTap{std::stod(match[1]), std::stod(match[2]), std::stod(match[3])};
}

class DemoEndToEndTest : public ::testing::Test {
 protected:
  void runDemo() {
    PeerProcess demo({OTV_DEMO_INSTRUMENTED, "--headless", "--channel", "demo", "--seconds",
                      std::to_string(kDemoSeconds), "--fps", std::to_string(kFramesPerSecond), "--frames",
                      frames.path().string(), "--settings", backend.settingsFolder()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRunLimitSeconds);
    bool quitting = false;
    while (!run.exitStatus && std::chrono::steady_clock::now() < deadline) {
      if (auto line = demo.readLine(1)) {
        run.take(*line);
        // The presence record goes out after the first picture and takes a round trip: the count
        // is read on each line from the first picture on until it shows, and not once stopping.
        if (run.firstVideoFrame && viewersWhilePlaying.value_or(0) == 0 && !run.timeOf("stopping")) {
          viewersWhilePlaying = backend.state()["viewers"].size();
        }
        // However long each step took, the run goes on until it has shown all the test checks.
        if (!quitting && showedEverythingChecked(run, backend)) quitting = demo.writeLine("quit");
      } else if (auto status = demo.waitForExit(0)) {
        run.readToEnd(demo, 5);
      }
    }
    if (!run.exitStatus) run.exitStatus = demo.terminate();
  }

  DemoBackend backend;
  ScratchFolder frames;
  DemoRun run;
  std::optional<std::size_t> viewersWhilePlaying;
};

TEST_F(DemoEndToEndTest, PlaysTheDemoChannelWithItsLiveOverlaysVotesAndReports) {
  runDemo();
  SCOPED_TRACE(run.transcript());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.failures.empty());

  // The video plays, and the database connection is told.
  ASSERT_TRUE(run.firstVideoFrame.has_value());
  ASSERT_FALSE(run.frames.empty());
  EXPECT_TRUE(run.timeOf("realtime database connected"));

  // The backend drops the database connections at the end of the broadcaster's first cycle: the
  // app tells the loss once it lasted half a second, and the return after the client's backoff and
  // a new hello (the run goes on until it does).
  const auto dropped = backend.waitForLine("broadcaster: database connections dropped at ", 0);
  ASSERT_TRUE(dropped.has_value()) << "the backend never dropped the database connections";
  const double droppedAt = std::stod(dropped->substr(dropped->rfind(' ') + 1)) - run.startedAt;
  const auto lost = run.timeOf("realtime database connection lost");
  ASSERT_TRUE(lost.has_value()) << "dropped at " << droppedAt << " s";
  EXPECT_GE(*lost, droppedAt - 0.05);
  const auto back = run.timeOf("realtime database connection back");
  ASSERT_TRUE(back.has_value()) << "dropped at " << droppedAt << " s";
  EXPECT_GT(*back, *lost);
  expectLostAndBackInTurn(run);

  // The viewer is present while playing and gone after stop.
  EXPECT_EQ(viewersWhilePlaying, 1u);
  platform::foundation::Json viewersAfter;
  const auto viewersDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(viewersAfter = backend.state()["viewers"]).empty() && std::chrono::steady_clock::now() < viewersDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(viewersAfter.empty()) << viewersAfter.dump();
  EXPECT_EQ(backend.state()["viewersSeen"].size(), 1u);

  // Each overlay comes on screen after the broadcaster adds it. The image and the poll leave
  // after the broadcaster removes them; the banner leaves when the viewer closes it, before that.
  const auto writes = broadcasterWrites(backend);
  const std::optional<double> closedBanner = run.timeOf("viewer: closes the banner");
  ASSERT_TRUE(closedBanner.has_value());
  for (const auto& overlay : kOverlayColours) {
    const std::string& id = overlay.first;
    const Rgb& colour = overlay.second;
    SCOPED_TRACE(id);
    ASSERT_TRUE(writes.count("add " + id)) << "the broadcaster never added it";
    ASSERT_TRUE(writes.count("remove " + id)) << "the broadcaster never removed it";
    const std::vector<double>& adds = writes.at("add " + id);
    const double added = adds.front();
    const double removed = writes.at("remove " + id).front();
    const auto& showings = run.showings[id];
    ASSERT_FALSE(showings.empty()) << "never on screen";
    EXPECT_GE(run.startedAt + showings.front().on, added);
    const bool closedByViewer = id == "demo-banner";
    const auto left = leftWhenItShould(run, showings, writes, id);
    ASSERT_NE(left, showings.end()) << "did not leave the screen when it should";
    if (closedByViewer) {
      EXPECT_LT(*left->off, *closedBanner + 2.0);
      // Closed well before the broadcaster's removal (as on any but a crawling machine), the
      // close is what took it off.
      if (run.startedAt + *closedBanner + 1.0 < removed) {
        EXPECT_LT(run.startedAt + *left->off, removed);
      }
    }
    // It may come back: in the broadcaster's next cycle (which can draw it before the app prints
    // that it is on screen, just before the run ends) or as the next showing.
    double nextOn = std::next(left) == showings.end() ? 1e9 : std::next(left)->on;
    if (adds.size() > 1) nextOn = std::min(nextOn, adds[1] - run.startedAt);

    // Its pixels are in the frames while it is shown, and gone once it has left.
    int framesShowing = 0;
    int framesAfter = 0;
    for (const auto& frame : run.frames) {
      for (const auto& showing : showings) {
        if (!showing.shown || !showing.off || frame.seconds <= std::max(*showing.shown, showing.on) + 0.2 ||
            frame.seconds >= *showing.off - 0.3)
          continue;
        // The broadcaster's change shows the next sponsor lower down (Demo/backend/demo_channel.py).
        const bool changedImage = id == "demo-image" && showing.frame.y > 0.3 * 540;
        auto share = colourShare(frame.path, showing.frame, changedImage ? demo::palette::kSponsorKestrel : colour);
        ASSERT_TRUE(share.has_value()) << frame.path;
        EXPECT_GT(*share, 0.15) << frame.path << " at " << frame.seconds << " s";
        ++framesShowing;
      }
      if (frame.seconds > *left->off + kGoneSeconds && frame.seconds < nextOn) {
        auto share = colourShare(frame.path, left->frame, colour);
        ASSERT_TRUE(share.has_value()) << frame.path;
        EXPECT_LT(*share, 0.02) << frame.path << " at " << frame.seconds << " s";
        ++framesAfter;
      }
    }
    EXPECT_GT(framesShowing, 0);
    EXPECT_GT(framesAfter, 0);
  }

  // The whole story of the poll, in order: opened, voted in, the vote sent, counted by the
  // backend, and its results on screen for a while before the poll leaves.
  const auto opened = run.timeOf("viewer: opens the poll");
  const auto voted = run.timeOf("viewer: votes for Riverside");
  const auto sent = run.timeOf("vote sent for Riverside in demo-poll-overlay");
  const auto counted = run.timeOf("vote counted by the backend: ");
  ASSERT_TRUE(opened && voted && sent && counted);
  EXPECT_LT(*opened, *voted);
  EXPECT_LE(*voted, *sent);
  EXPECT_LE(*sent, *counted);
  EXPECT_EQ(run.event("vote counted by the backend: "),
            "vote counted by the backend: Riverside 100% \u00b7 Harbour 0%");
  EXPECT_EQ(backend.state()["votes"]["home"], 1);
  EXPECT_EQ(backend.state()["votes"]["away"], 0);
  ASSERT_FALSE(run.showings["demo-poll-overlay"].empty()) << "the poll was never on screen";
  const auto& poll = run.showings["demo-poll-overlay"].front();
  ASSERT_TRUE(poll.off.has_value());
  // The broadcaster takes the poll down on its own schedule: only an app that kept pace (as on any
  // but a crawling machine) has voted early enough for the results to stay up a while.
  if (*poll.off - *counted > 2.0) {
    EXPECT_TRUE(std::any_of(run.frames.begin(), run.frames.end(), [&](const DemoRun::Frame& frame) {
      return frame.seconds > *counted + 1.0 && frame.seconds < *poll.off - 0.3;
    })) << "no frame shows the results";
  }

  // Every tap of the viewer was taken by a button, and the example tap of the options hits the
  // collapsed poll's vote button where and while it is shown.
  ASSERT_FALSE(run.taps.empty());
  for (const auto& tap : run.taps) EXPECT_EQ(tap.takenBy, "platform::ui::Button") << tap.seconds;
  const auto example = exampleTap();
  ASSERT_TRUE(example.has_value()) << "no example tap in Demo/app/usage.txt";
  const auto openTap =
      std::find_if(run.taps.begin(), run.taps.end(), [&](const auto& tap) { return tap.seconds >= *opened; });
  ASSERT_NE(openTap, run.taps.end());
  EXPECT_NEAR(example->x, openTap->x, 50) << "the vote button is 144 points wide";
  EXPECT_NEAR(example->y, openTap->y, 10) << "the vote button is 32 points high";
  EXPECT_GE(example->seconds, poll.shown.value_or(1e9));
  EXPECT_LT(example->seconds, *poll.off - 1);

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
    for (const auto& [collection, events] : upload["body"].items())
      collected[collection] += static_cast<int>(events.size());
  }
  EXPECT_GE(collected["VIDEO VIEW"], 1);
  EXPECT_GE(collected["OVERLAY VIEW"], 3);

  // The contact sheet holds the run's frames (FrameRecorderTest checks its bound).
  ASSERT_TRUE(run.thumbnails.has_value());
  const int frameCount = static_cast<int>(run.frames.size());
  if (frameCount <= demo::FrameRecorder::kMaxThumbnails) {
    EXPECT_EQ(*run.thumbnails, frameCount);
  } else {
    EXPECT_LE(*run.thumbnails, demo::FrameRecorder::kMaxThumbnails);
    EXPECT_GT(*run.thumbnails, demo::FrameRecorder::kMaxThumbnails / 2);
  }
  cairo_surface_t* sheet = cairo_image_surface_create_from_png(frames.file("contact-sheet.png").c_str());
  EXPECT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(sheet);
}

TEST(DemoInAWindow, ShowsThePlayerInAWindowWhenThereIsADisplayAndTakesTaps) {
  DemoBackend backend;
  PrivateXvfb display;
  if (auto problem = display.start()) OTV_CANNOT_RUN_HERE("no display: " << *problem);
  ScratchFolder frames;
  // Generous time for a slow machine: the run ends as soon as the tap was taken.
  PeerProcess demo({OTV_DEMO_INSTRUMENTED, "--channel", "demo", "--seconds", "40", "--frames", frames.path().string(),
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
  EXPECT_FALSE(run.timeOf("viewer: ")) << "in a window the person watching is the viewer";
}

TEST(DemoDatabaseConnection, SaysOnceWhenItIsLostAndOnceWhenItIsBack) {
  DemoBackend backend;
  static const std::regex databasePort(R"(^http://127\.0\.0\.1:([0-9]+)\?)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(backend.databaseUrl(), match, databasePort)) << backend.databaseUrl();
  TcpRelay relay(std::stoi(match[1]));
  // The host settings of the backend, with the database reached through the relay.
  ScratchFolder settings;
  for (const char* name : {"OrvaneTVSDKNetwork.plist", "OrvaneSDKFirebase.plist", "OrvaneTVSDKKeen.plist"}) {
    std::ifstream file(backend.settingsFolder() + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    settings.write(name, std::regex_replace(text.str(), std::regex("127\\.0\\.0\\.1:" + std::string(match[1])),
                                            "127.0.0.1:" + std::to_string(relay.port())));
  }
  ScratchFolder frames;
  PeerProcess demo({OTV_DEMO_INSTRUMENTED, "--headless", "--seconds", "90", "--fps", "1", "--frames",
                    frames.path().string(), "--settings", settings.path().string()});
  DemoRun run;
  // The first event starting with `prefix` at or after `after` seconds of the run, waiting for it.
  auto waitFor = [&](const std::string& prefix, double after, double seconds) -> std::optional<double> {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      for (const auto& [at, event] : run.events) {
        if (at >= after && event.rfind(prefix, 0) == 0) return at;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      if (auto line = demo.readLine(1)) run.take(*line);
    }
  };
  // Where the demo's run is now, in its own seconds.
  auto now = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - run.startedAt;
  };
  ASSERT_TRUE(waitFor("realtime database connected", 0, 60)) << run.transcript();
  const double cut = now();
  relay.cut();
  const auto lost = waitFor("realtime database connection lost", cut, 30);
  EXPECT_TRUE(lost) << run.transcript();
  const double restored = now();
  relay.restore();
  EXPECT_TRUE(waitFor("realtime database connection back", lost.value_or(restored), 60)) << run.transcript();
  demo.writeLine("quit");
  run.readToEnd(demo, 60);
  // The backend drops the connection by itself too: each loss and return is told once all the same.
  expectLostAndBackInTurn(run);
}

TEST(DemoWithoutBackend, SaysTheBackendIsNotRunning) {
  ScratchFolder settings;
  settings.write("OrvaneTVSDKNetwork.plist", R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                             R"(<key>API_Host_Environment</key><string>Demo</string>)"
                                             R"(<key>Demo</key><string>http://127.0.0.1:9</string></dict></plist>)");
  ScratchFolder frames;
  // The demo host app itself: the check is its own.
  PeerProcess::Options options;
  options.environment = hostAppEnvironment();
  PeerProcess demo({OTV_DEMO_APP, "--headless", "--seconds", "5", "--frames", frames.path().string(), "--settings",
                    settings.path().string()},
                   options);
  std::string said;
  while (auto line = demo.readLine(30)) said += *line + "\n";
  EXPECT_EQ(demo.waitForExit(30), 3);
  EXPECT_NE(said.find("the demo backend is not running: the REST API does not answer at 127.0.0.1:9"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace otvtest
