#pragma once

#include <time.h>

#include <algorithm>

#include "Platform/Runtime/RunLoop.h"

namespace otvtest {

/// Watches the main run loop while alive: a timer due every millisecond notes the longest gap
/// between its firings, which is the longest the loop was held by anything else, both in the
/// loop's time and in CPU time of the main thread. On a busy machine the loop's time also counts
/// the time other processes took the CPU; the thread's CPU time is the work the loop did.
class LongestTurn {
 public:
  LongestTurn()
      : last_(platform::runtime::RunLoop::main().now()),
        lastCpu_(threadCpuSeconds()),
        tick_(platform::runtime::RunLoop::main().schedule(0.001, true, [this] { note(); })) {}
  ~LongestTurn() { tick_.cancel(); }
  LongestTurn(const LongestTurn&) = delete;
  LongestTurn& operator=(const LongestTurn&) = delete;

  /// The longest gap so far in the loop's time, in milliseconds (the one still open included).
  double milliseconds() const {
    return 1000 * std::max(longest_, platform::runtime::RunLoop::main().now() - last_);
  }
  /// The most CPU time the main thread spent in one gap so far, in milliseconds (the one still
  /// open included, when asked on the main thread).
  double cpuMilliseconds() const { return 1000 * std::max(longestCpu_, threadCpuSeconds() - lastCpu_); }

 private:
  static double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

  void note() {
    const double now = platform::runtime::RunLoop::main().now();
    const double cpu = threadCpuSeconds();
    longest_ = std::max(longest_, now - last_);
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    last_ = now;
    lastCpu_ = cpu;
  }

  double last_;
  double lastCpu_;
  double longest_ = 0;
  double longestCpu_ = 0;
  platform::runtime::Timer tick_;
};

}  // namespace otvtest
