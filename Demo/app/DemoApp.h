#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleCommands.h"
#include "DemoInsight.h"
#include "DemoOptions.h"
#include "FrameRecorder.h"
#include "HostDelegate.h"
#include "HostSettings.h"
#include "OTVPlayerControllerProtocol.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"
#include "PlayerWindow.h"

namespace demo {

/// The demo host app: a container view handed to the SDK's player, which plays one channel
/// through OrvaneTV, shown in a window or written as PNG frames, with every player state and tap
/// printed as one line "demo: t=<s> <what>" (seconds since the start; the first line gives the
/// start on the monotonic clock). It uses the SDK's installed headers alone. Before it plays it
/// checks that the backend its host settings files name answers. What a build tells beyond that
/// comes the same way from its DemoInsight (DemoInsight.h).
///
/// The run ends when its time is up, the window closes, "quit" comes on stdin, or on SIGINT,
/// SIGTERM or SIGHUP; it then stops the player, lets the presence removal and what the insight
/// holds go out (not waiting for a backend that has stopped) and writes the contact sheet. `run`
/// returns the process's exit status: 0 when the channel played, 1 when the SDK reported a
/// failure or nothing played, 3 when the backend does not answer, 2 for a bad setting.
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
  void endBegins();
  bool runWhileBackendAnswers(const std::function<bool()>& done, double seconds);
  void finish();

  DemoOptions options_;
  double startedAt_ = 0;
  HostSettings settings_;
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
