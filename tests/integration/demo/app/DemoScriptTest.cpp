// scripts/demo and the runner it hands over to (Demo/run-demo), as a person uses them: the help
// at once, the backend's options, the broadcaster's side told with the app's lines, the closing
// line, and an end by signal that leaves nothing running and tells no failure. The runner plays
// from this build tree: the demo host app itself, or its instrumented build where a case watches
// what only that one tells.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Demo/app/WindDown.h"
#include "DemoRun.h"
#include "Platform/Media/MediaExit.h"
#include "integration/demo/FreePorts.h"
#include "support/AddressSanitizer.h"
#include "support/CannotRunHere.h"
#include "support/PeerProcess.h"
#include "support/PrivateXvfb.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

const std::string kScript = std::string(OTV_DEMO_SOURCE_DIR) + "/../scripts/demo";
const std::string kRunner = std::string(OTV_DEMO_SOURCE_DIR) + "/run-demo";

bool said(const DemoRun& run, const std::string& text) {
  for (const auto& line : run.lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Whether some process of the group `group` still runs. One that has ended and waits to be
// reaped does not: a process whose parent ended before it (the sanitizers' symbolizer, which the
// app starts for its leak report and which ends once the app has) is reaped by the system's first
// process, which here does so up to two seconds later.
bool groupAlive(pid_t group) {
  if (kill(-group, 0) != 0 && errno == ESRCH) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ")".
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    long parent = 0;
    long processGroup = 0;
    if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z') return true;
  }
  return false;
}

TEST(DemoScript, AnswersHelpAtOnceBeforeAnyBuild) {
  // Only what printing the help needs is on the PATH: setup, cmake or a build would fail.
  ScratchFolder bin;
  for (const char* tool : {"dirname", "cat"}) {
    std::filesystem::create_symlink(std::string("/usr/bin/") + tool, bin.file(tool));
  }
  PeerProcess::Options options;
  options.environment = {"PATH=" + bin.path().string()};
  const auto started = std::chrono::steady_clock::now();
  PeerProcess script({"bash", kScript, "--help"}, options);
  DemoRun run;
  run.readToEnd(script, 30);
  EXPECT_EQ(run.exitStatus, 0) << run.transcript();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  for (const char* text : {"usage: scripts/demo [options]", "--port N", "--media DIR", "--tap T:X,Y", "Example: "}) {
    EXPECT_TRUE(said(run, text)) << text << "\n" << run.transcript();
  }
}

TEST(DemoScript, TakesTheBackendsPortAndNamesTheFramesFolderAtTheEnd) {
  const int port = freeBackendPorts();
  ScratchFolder scratch;
  const std::string frames = (scratch.path() / "frames").string();
  // An earlier run's log, which the runner must not take for this run's.
  std::ofstream(std::string(OTV_BUILD_DIR) + "/demo-backend.log")
      << "backend: ready {\"api\": \"http://127.0.0.1:9\", \"database\": \"http://127.0.0.1:9?ns=demo\"}\n";
  PeerProcess::Options options;
  options.environment = hostAppEnvironment();
  PeerProcess script(
      {kRunner, OTV_BUILD_DIR, "--port", std::to_string(port), "--headless", "--seconds", "8", "--frames", frames},
      options);
  DemoRun run;
  run.readToEnd(script, 150);
  EXPECT_EQ(run.exitStatus, 0) << run.transcript();
  EXPECT_TRUE(said(run, "demo: backend running ({\"api\": \"http://127.0.0.1:" + std::to_string(port) + "\""))
      << run.transcript();
  // The host app tells what its delegate hears; the broadcaster's side comes from the backend.
  EXPECT_TRUE(run.timeOf("state playing")) << run.transcript();
  EXPECT_TRUE(said(run, "broadcaster: viewer ")) << run.transcript();
  EXPECT_FALSE(run.firstVideoFrame.has_value()) << "the host app sees no more than a host does\n" << run.transcript();
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "demo: frames are in " + frames + " (contact sheet: " + frames + "/contact-sheet.png)");
}

// The REST API's address that a run's runner told for its backend; empty when it told none.
std::string toldApi(const DemoRun& run) {
  static const std::regex told("demo: backend running \\(\\{\"api\": \"([^\"]+)\".*");
  std::smatch match;
  for (const auto& line : run.lines) {
    if (std::regex_match(line, match, told)) return match[1];
  }
  return "";
}

// Two runs in one build tree at once (a second scripts/demo, a test beside a person's run): each
// waits for its own backend, tells its own backend's addresses and plays from them.
TEST(DemoScript, TwoRunsInOneBuildTreeEachWaitForTheirOwnBackend) {
  ScratchFolder scratch;
  PeerProcess::Options options;
  options.environment = hostAppEnvironment();
  std::vector<std::unique_ptr<PeerProcess>> scripts;
  for (const char* frames : {"frames-1", "frames-2"}) {
    scripts.push_back(std::make_unique<PeerProcess>(
        std::vector<std::string>{kRunner, OTV_BUILD_DIR, "--port", "0", "--headless", "--seconds", "3", "--frames",
                                 scratch.file(frames).string()},
        options));
  }
  DemoRun runs[2];
  for (int i = 0; i < 2; ++i) runs[i].readToEnd(*scripts[i], 150);
  for (const DemoRun& run : runs) {
    // Three seconds of two demos at once may end before a first picture on a busy machine (or under
    // the sanitizers): that run says so and exits 1. Told it has no backend, it would exit 3.
    if (run.exitStatus != 0) {
      EXPECT_EQ(run.exitStatus, 1) << run.transcript();
      EXPECT_TRUE(said(run, " the player never played")) << run.transcript();
    }
    const std::string api = toldApi(run);
    ASSERT_FALSE(api.empty()) << run.transcript();
    EXPECT_TRUE(said(run, " playing channel demo from " + api)) << run.transcript();
  }
  EXPECT_NE(toldApi(runs[0]), toldApi(runs[1])) << "both runs told the same backend";
}

// The leak scan at the end of a process under AddressSanitizer: a few seconds on a busy machine.
constexpr double kLeakScanSeconds = 4.0;

// Lines that tell of a failure, which an end by signal must not print.
bool looksLikeAnError(const std::string& line) {
  // A wind-down closes the database connection (Ctrl-C stops the backend with the app): no loss.
  for (const char* text : {"not all delivered", "rror", "failed", "problem", "Traceback", "Terminated", "Killed",
                           "no frames were written", "connection lost"}) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

struct SignalCase {
  int signal;
  bool window;
  // As a terminal sends Ctrl-C: to every process of the group at once (else to the runner alone).
  bool toTheGroup;
};

class DemoScriptSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(DemoScriptSignal, EndsTheAppAndTheBackendAndLeavesNothingRunning) {
  const SignalCase& signalCase = GetParam();
  PrivateXvfb display;
  if (signalCase.window) {
    if (auto problem = display.start()) OTV_CANNOT_RUN_HERE("no display: " << *problem);
  }
  ScratchFolder scratch;
  const std::string frames = (scratch.path() / "frames").string();
  // In a session of its own, so that everything it starts can be found by its group; its error
  // output comes with its lines. The instrumented app tells the first video frame and the
  // database connection, which its wind-down must not tell as lost.
  PeerProcess::Options options;
  options.environment = {std::string("OTV_DEMO_APP=") + OTV_DEMO_INSTRUMENTED};
  PeerProcess script({"setsid", "bash", "-c", "exec \"$0\" \"$@\" 2>&1", kRunner, OTV_BUILD_DIR, "--port", "0",
                      signalCase.window ? "--window" : "--headless", "--seconds", "120", "--frames", frames},
                     options);
  const pid_t group = script.pid();
  DemoRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while ((!run.firstVideoFrame || !run.timeOf("realtime database connected")) &&
         std::chrono::steady_clock::now() < deadline) {
    if (auto line = script.readLine(1)) run.take(*line);
  }
  ASSERT_TRUE(run.firstVideoFrame.has_value()) << run.transcript();
  ASSERT_TRUE(run.timeOf("realtime database connected")) << run.transcript();
  const std::size_t linesBefore = run.lines.size();

  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(signalCase.toTheGroup ? -group : script.pid(), signalCase.signal), 0);
  const auto status = script.waitForExit(60);
  bool alive = groupAlive(group);
  for (int i = 0; i < 200 && alive; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    alive = groupAlive(group);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  while (auto rest = script.readLine(0.5)) run.take(*rest);
  EXPECT_EQ(status, 128 + signalCase.signal) << run.transcript();
  EXPECT_TRUE(run.timeOf("stopping")) << "the app did not wind down\n" << run.transcript();
  ASSERT_FALSE(run.lines.empty());
  for (std::size_t i = linesBefore; i < run.lines.size(); ++i) {
    EXPECT_FALSE(looksLikeAnError(run.lines[i])) << run.lines[i] << "\n" << run.transcript();
  }
  // The backend stops with the app, whether the signal came to the whole group or to the runner
  // alone: the app's wind-down sees it go rather than waiting out its wait for a backend that
  // still answers.
  EXPECT_TRUE(run.timeOf("the backend has stopped: nothing more goes out to it"))
      << "the app's wind-down did not see the backend stop\n"
      << run.transcript();
  // So the app's wind-down waits for it no longer than its first wait; then the SDK's exit waits
  // at most its own bound. Everything else (the backend's and the runner's ends) goes on
  // meanwhile. Under AddressSanitizer the app's exit also runs the leak scan.
  const double bound = demo::WindDown::kPresenceSeconds + platform::media::MediaExit::kWaitSeconds +
                       (kUnderAddressSanitizer ? kLeakScanSeconds : 0);
  EXPECT_LT(seconds, bound) << run.transcript();
  ::testing::Test::RecordProperty("seconds_to_an_empty_group", std::to_string(seconds));
  // The signal may come before the first frame was written: the closing line tells what really happened.
  bool wroteFrames = false;
  if (std::filesystem::is_directory(frames)) {
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
      wroteFrames = wroteFrames || entry.path().extension() == ".png";
    }
  }
  EXPECT_TRUE(!signalCase.window || !wroteFrames) << "a window run writes no frames";
  ASSERT_FALSE(run.lines.empty()) << "the demo printed nothing";
  if (wroteFrames) {
    EXPECT_EQ(run.lines.back(), "demo: frames are in " + frames + " (contact sheet: " + frames + "/contact-sheet.png)");
  } else {
    EXPECT_TRUE(std::regex_match(run.lines.back(), std::regex("demo: ended after [0-9]+ s"))) << run.lines.back();
  }

  EXPECT_FALSE(alive) << "a process of the demo is still running";
  if (alive) kill(-group, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndWindow, DemoScriptSignal,
                         ::testing::Values(SignalCase{SIGTERM, false, false}, SignalCase{SIGHUP, true, false},
                                           SignalCase{SIGINT, false, true}, SignalCase{SIGINT, true, true}),
                         [](const auto& info) {
                           const std::string name = info.param.signal == SIGINT   ? "CtrlC"
                                                    : info.param.signal == SIGHUP ? "Hup"
                                                                                  : "Term";
                           return name + (info.param.window ? "InAWindow" : "Headless");
                         });

}  // namespace
}  // namespace otvtest
