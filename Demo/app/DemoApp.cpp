#include "DemoApp.h"

#include <cxxabi.h>
#include <glib-unix.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>
#include <vector>

#include "BackendProbe.h"
#include "BackendWatch.h"
#include "OrvaneTV.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/SendTap.h"
#include "WindDown.h"

namespace demo {

namespace {

using platform::runtime::RunLoop;

constexpr double kWatchSeconds = 0.1;
constexpr double kHeadlessSeconds = 30;

std::string typeName(const platform::ui::View& view) {
  int status = 0;
  char* readable = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : typeid(view).name();
  std::free(readable);
  return name;
}

}  // namespace

DemoApp::DemoApp(DemoOptions options) : options_(std::move(options)) {}

DemoApp::~DemoApp() {
  for (auto& timer : timers_) timer.cancel();
  for (unsigned watch : signalWatches_) g_source_remove(watch);
  platform::runtime::Log::setSink(nullptr);
  if (sdkConsole_) std::fclose(sdkConsole_);
}

void DemoApp::report(const std::string& line) {
  std::printf("demo: t=%.2f %s\n", RunLoop::main().now() - startedAt_, line.c_str());
  std::fflush(stdout);
}

void DemoApp::routeConsole() {
  if (options_.verbose) {
    platform::runtime::Log::setSink([](std::string_view line) {
      std::printf("sdk: %.*s\n", static_cast<int>(line.size()), line.data());
      std::fflush(stdout);
    });
    return;
  }
  // The SDK's own console is long; it goes to a file beside the frames.
  std::error_code error;
  std::filesystem::create_directories(options_.framesDirectory, error);
  const std::string path = (std::filesystem::path(options_.framesDirectory) / "sdk-console.log").string();
  sdkConsole_ = std::fopen(path.c_str(), "w");
  std::FILE* file = sdkConsole_;
  if (!file) return report("cannot write " + path + "; the SDK's console lines go to stdout");
  platform::runtime::Log::setSink([file](std::string_view line) {
    std::fprintf(file, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(file);
  });
}

bool DemoApp::openPresentation() {
  const bool wantWindow = options_.mode == DemoOptions::Mode::window ||
                          (options_.mode == DemoOptions::Mode::automatic && PlayerWindow::displayAvailable());
  if (wantWindow) {
    window_ = std::make_unique<PlayerWindow>(
        container_, [this](platform::ui::Point point) { tap(point); },
        [this] {
          report("window closed");
          RunLoop::main().quit();
        });
    if (window_->open(options_.size, "OrvaneTV demo: channel " + options_.channelId)) {
      report("showing the player in a window; click to tap, close the window to end");
      return true;
    }
    window_.reset();
    report("no display to open a window on (DISPLAY is not set or cannot be used); try --headless");
    return false;
  }
  std::string problem;
  recorder_ = std::make_unique<FrameRecorder>(options_.framesDirectory, options_.size, problem);
  if (!problem.empty()) {
    report(problem);
    return false;
  }
  if (!options_.seconds) options_.seconds = kHeadlessSeconds;
  report("headless: writing frames to " + options_.framesDirectory);
  return true;
}

void DemoApp::look() { insight_->look(RunLoop::main().now() - startedAt_); }

void DemoApp::startTimers() {
  RunLoop& loop = RunLoop::main();
  timers_.push_back(loop.schedule(kWatchSeconds, true, [this] { look(); }));
  if (recorder_) {
    timers_.push_back(loop.schedule(1.0 / options_.framesPerSecond, true, [this] {
      look();
      const std::string path = recorder_->capture(*container_, RunLoop::main().now() - startedAt_);
      report(path.empty() ? "cannot write frame " + std::to_string(recorder_->frameCount() + 1)
                          : "frame " + std::to_string(recorder_->frameCount()) + " " + path);
    }));
  }
  for (const auto& scheduled : options_.taps) {
    timers_.push_back(loop.schedule(scheduled.seconds, false, [this, point = scheduled.point] { tap(point); }));
  }
  if (options_.seconds) {
    timers_.push_back(loop.schedule(*options_.seconds, false, [] { RunLoop::main().quit(); }));
  }
  // Ctrl-C, a polite kill or a closed terminal ends the run the same way as its time running out.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    signalWatches_.push_back(g_unix_signal_add(
        signal,
        [](gpointer app) -> gboolean {
          auto* self = static_cast<DemoApp*>(app);
          if (self->finishing_) return G_SOURCE_CONTINUE;
          // Told at once: the backend may be going down with the app (Ctrl-C in a terminal).
          self->endBegins();
          RunLoop::main().quit();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
  commands_ = std::make_unique<ConsoleCommands>(
      ConsoleCommands::Handlers{[this](platform::ui::Point point) { tap(point); }, [] { RunLoop::main().quit(); },
                                [this](const std::string& problem) { report(problem); }});
}

void DemoApp::tap(platform::ui::Point point) {
  container_->layoutIfNeeded();
  const auto taken = platform::ui::sendTap(*container_, point);
  char where[48];
  std::snprintf(where, sizeof where, "%.0f,%.0f", point.x, point.y);
  report(std::string("tap at ") + where + (taken ? " taken by " + typeName(*taken) : " taken by nothing"));
}

void DemoApp::endBegins() {
  if (insight_) insight_->endBegins();
}

bool DemoApp::runWhileBackendAnswers(const std::function<bool()>& done, double seconds) {
  // The collector is the first to go when a Ctrl-C stops the backend (the REST API winds down for
  // a moment longer); either one gone is the backend gone. The watch tells the backend's end as
  // it comes; the probe is there for a backend whose servers close idle connections.
  std::vector<std::string> addresses = {settings_.apiAddress};
  if (!settings_.collectorAddress.empty()) addresses.push_back(settings_.collectorAddress);
  const BackendWatch watch(addresses);
  if (watch.gone()) return false;
  const auto answers = [addresses] {
    for (const std::string& address : addresses) {
      if (!BackendProbe::answers(address)) return false;
    }
    return true;
  };
  bool gone = false;
  RunLoop& loop = RunLoop::main();
  platform::runtime::Timer probe =
      loop.schedule(WindDown::kProbeSeconds, true, [&gone, answers] { gone = gone || !answers(); });
  loop.runUntil([&] { return gone || watch.gone() || done(); }, seconds);
  probe.cancel();
  return !gone && !watch.gone();
}

void DemoApp::finish() {
  for (auto& timer : timers_) timer.cancel();
  timers_.clear();
  // The signal watches stay until the app is gone, doing nothing now: a second signal during the
  // wind-down (the runner's SIGTERM after a Ctrl-C) must not end it before the contact sheet.
  finishing_ = true;
  endBegins();
  commands_.reset();
  report("stopping");
  player_->stop();
  // A backend that has stopped, or stops meanwhile, is not waited for (Ctrl-C in a terminal
  // interrupts it together with the app).
  bool backendThere = runWhileBackendAnswers([] { return false; }, WindDown::kPresenceSeconds);
  if (backendThere) {
    insight_->flush();
    backendThere = runWhileBackendAnswers([this] { return insight_->delivered(); }, WindDown::kFlushSeconds);
    if (backendThere) {
      if (auto told = insight_->delivery()) report(*told);
    }
  }
  if (!backendThere) report("the backend has stopped: nothing more goes out to it");
  if (recorder_) {
    const std::string sheet = recorder_->writeContactSheet();
    report(std::to_string(recorder_->frameCount()) + " frames in " + recorder_->folder() +
           (sheet.empty()
                ? ""
                : ", contact sheet " + sheet + " (" + std::to_string(recorder_->thumbnailCount()) + " thumbnails)"));
  }
  window_.reset();
}

int DemoApp::run() {
  RunLoop& loop = RunLoop::main();
  startedAt_ = loop.now();
  char start[64];
  std::snprintf(start, sizeof start, "started, monotonic clock %.6f", startedAt_);
  report(start);
  if (options_.settingsDirectory) {
    std::error_code error;
    if (!std::filesystem::is_directory(*options_.settingsDirectory, error)) {
      report("the settings folder " + *options_.settingsDirectory + " does not exist");
      return 2;
    }
    platform::foundation::ResourceBundle::setHostDirectory(*options_.settingsDirectory);
  }
  routeConsole();
  insight_ = DemoInsight::make([this](const std::string& line) { report(line); });
  insight_->beforePlay();

  settings_ = HostSettings::read();
  if (auto problem = BackendProbe::check(settings_.apiAddress, settings_.databaseAddress)) {
    report("the demo backend is not running: " + *problem +
           ". Start it with Demo/backend/backend.py, or run scripts/demo, which starts it.");
    return 3;
  }

  container_ = std::make_shared<platform::ui::View>(platform::ui::Rect(platform::ui::Point{}, options_.size));
  container_->setBackgroundColor(platform::ui::Color::black());
  if (!openPresentation()) return 2;
  const bool actAsViewer = recorder_ && options_.taps.empty() && insight_->actsAsViewer();
  std::optional<DemoInsight::Tap> viewer;
  if (actAsViewer) viewer = [this](platform::ui::Point point) { tap(point); };
  insight_->watch(container_, std::move(viewer));
  if (actAsViewer) {
    report("headless without taps of its own: the demo acts as a viewer (opens the poll, votes, closes the banner)");
  } else if (recorder_ && options_.taps.empty()) {
    report("headless without taps: nobody taps the overlays (--tap T:X,Y taps the player)");
  }

  delegate_ = std::make_shared<HostDelegate>([this](const std::string& line) { report(line); });
  player_ = otv::OrvaneTV::player();
  player_->setPlaybackDelegate(delegate_);
  player_->setContainerView(container_);
  report("playing channel " + options_.channelId + " from " + settings_.apiAddress);
  player_->play(options_.channelId);
  startTimers();
  loop.run();
  finish();

  const std::optional<bool> sawVideo = insight_->sawVideo();
  if (sawVideo == false) report("no video frame came");
  if (!sawVideo && !delegate_->sawPlaying()) report("the player never played");
  const bool played = sawVideo.value_or(delegate_->sawPlaying()) && delegate_->failures() == 0;
  report(played ? "done" : "done, with problems");
  return played ? 0 : 1;
}

}  // namespace demo
