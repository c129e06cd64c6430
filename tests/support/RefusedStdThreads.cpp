#include "support/RefusedStdThreads.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "support/PeerProcess.h"

namespace otvtest {

namespace {

// The preload's switch, found by name: 1 refuses, 0 lets threads start.
volatile int* refusalSwitch() { return static_cast<volatile int*>(dlsym(RTLD_DEFAULT, "otv_refuse_std_threads")); }

}  // namespace

std::optional<double> RefusedThreadsRun::secondsFrom(const std::string& line) const {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return endedAt - linesAt[i];
  }
  return std::nullopt;
}

std::string RefusedThreadsRun::transcript() const {
  std::string text = "its stdout:\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + "the end of its stderr:\n" + errors;
}

RefusedThreadsRun runWithStdThreadsRefused(const std::string& preload, const std::string& testCase, double seconds) {
  using Clock = std::chrono::steady_clock;
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  PeerProcess process({self, "--gtest_filter=" + testCase}, PeerProcess::Options{{"LD_PRELOAD=" + preload}, {}, true});
  const auto started = Clock::now();
  const auto deadline = started + std::chrono::duration<double>(seconds);
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  RefusedThreadsRun run;
  while (Clock::now() < deadline) {
    const std::optional<std::string> line =
        process.readLine(std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()));
    if (!line) break;
    run.lines.push_back(*line);
    run.linesAt.push_back(since());
  }
  run.endedAt = since();
  run.status = process.waitForExit(std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()));
  // Ends it if it still runs, and lets its last words on stderr through first.
  process.terminate();
  run.errors = process.errorsSoFar();
  if (!run.status) run.errors += "(still running after " + std::to_string(seconds) + " s: ended)\n";
  return run;
}

bool stdThreadsCanBeRefused() { return refusalSwitch() != nullptr; }

void refuseStdThreads(bool refuse) {
  volatile int* refusing = refusalSwitch();
  if (refusing == nullptr) throw std::logic_error("the refusing preload is not loaded");
  *refusing = refuse ? 1 : 0;
}

}  // namespace otvtest
