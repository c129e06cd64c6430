#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleCommands.h"
#include "DemoInsight.h"
#include "DemoOptions.h"
#include "FrameRecorder.h"
#include "HostDelegate.h"
#include "PlayerWindow.h"
#include "OTVPlayerControllerProtocol.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"

namespace demo {

/// The demo host app: a container view handed to the SDK's player, which plays one channel
/// through OrvaneTV, shown in a window or written as PNG frames, with every player state and tap
/// printed as one line "demo: t=<s> <what>" (seconds since the start; the first line gives the
/// start on the monotonic clock). It uses the SDK's installed headers alone; what it tells beyond
/// them (overlay changes on screen, votes, the database connection lost and back, analytics
/// events) comes the same way from its DemoInsight, which also plays the viewer in a headless run
/// without taps of its own.
///
/// The run ends when its time is up, the window closes, "quit" comes on stdin, or on SIGINT,
/// SIGTERM or SIGHUP; it then stops the player, lets the presence removal and the last analytics
/// go out (not waiting for a backend that has stopped) and writes the contact sheet. `run`
/// returns the process's exit status: 0 when the channel played, 1 when the SDK reported a
/// failure or no video frame came, 3 when the backend does not answer, 2 for a bad setting.
class DemoApp {
 public:
  explicit DemoApp(DemoOptions options);
  ~DemoApp();
  DemoApp(const DemoApp&) = delete;
  DemoApp& operator=(const DemoApp&) = delete;

  int run();

 private:
  void report(const std::string& line);
  void routeConsole();
  bool openPresentation();
  void startTimers();
  void look();
  void tap(platform::ui::Point point);
  void finish();

  DemoOptions options_;
  double startedAt_ = 0;
  std::FILE* sdkConsole_ = nullptr;
  std::shared_ptr<platform::ui::View> container_;
  std::shared_ptr<HostDelegate> delegate_;
  std::shared_ptr<otv::OTVPlayerControllerProtocol> player_;
  std::unique_ptr<DemoInsight> insight_;
  std::unique_ptr<FrameRecorder> recorder_;
  std::unique_ptr<PlayerWindow> window_;
  std::unique_ptr<ConsoleCommands> commands_;
  std::vector<platform::runtime::Timer> timers_;
  std::vector<unsigned> signalWatches_;
  bool finishing_ = false;
};

}  // namespace demo
