#pragma once

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "support/AddressSanitizer.h"
#include "support/ResidentMemory.h"
#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {

/// The longest time, in CPU milliseconds of the calling thread, that one main-loop step took
/// in a row of a hostile-input table, and how far the process's resident memory grew past what it
/// was when the row began, read after each step. Virtual time does not move while code runs, so
/// the thread's CPU clock is what tells whether outside input held the host's main loop: it leaves
/// out the time other processes take on a busy machine, which a wall clock would count.
class LongestStep {
 public:
  /// Runs `step` (the test's stand-in for one turn of the host's loop) and keeps its time when it
  /// is the longest so far, and the memory after it when it is the most so far.
  void measure(const std::function<void()>& step) {
    const double start = cpuMilliseconds();
    step();
    longest_ = std::max(longest_, cpuMilliseconds() - start);
    const std::size_t resident = residentBytes();
    if (resident > before_) grown_ = std::max(grown_, resident - before_);
  }
  /// Runs what the loop has pending one task at a time, each measured as a turn of its own: work
  /// the SDK spreads over turns is not added up into one step.
  void measureTurns(platform::runtime::ManualRunLoop& loop) {
    for (bool ran = true; ran;) measure([&] { ran = loop.runOne(); });
  }
  double milliseconds() const { return longest_; }
  double grownMiB() const { return static_cast<double>(grown_) / (1024.0 * 1024.0); }

 private:
  static double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }

  double longest_ = 0;
  std::size_t before_ = residentBytes();
  std::size_t grown_ = 0;
};

/// No step may hold the host's main loop longer than this.
inline constexpr double kMainLoopBudgetMs = 100;
/// No row may grow the process past this: what the tables send is at most a few megabytes a
/// message, and every store it may fill is bounded far below this.
inline constexpr double kRowMemoryBudgetMiB = 512;

/// Prints a row's longest step against the budget, marking a row over it, and how far the row
/// grew the process. CPU time still moves with the machine's load (a loaded machine showed several
/// times the idle figure), so only a step over ten times the budget fails the row; a growth past
/// kRowMemoryBudgetMiB fails it too. Sanitizer builds, several times slower by design and holding
/// freed memory back, only print. A row that is not `checked` (its reason is the table's) is only
/// printed.
inline void reportLongestStep(const std::string& row, const LongestStep& clock, bool checked = true) {
  const double ms = clock.milliseconds();
  const double grown = clock.grownMiB();
  std::printf("[ hostile  ] %-64.64s longest main-loop step %7.2f ms CPU%s, grew %6.1f MiB%s\n", row.c_str(), ms,
              ms > kMainLoopBudgetMs ? " OVER BUDGET" : "", grown, checked ? "" : " (not held to the budget)");
  std::fflush(stdout);
  // Under AddressSanitizer freed memory is held back and every step is slower: only printed.
  if (!kUnderAddressSanitizer && checked) {
    EXPECT_LE(ms, 10 * kMainLoopBudgetMs) << row;
    EXPECT_LE(grown, kRowMemoryBudgetMiB) << row;
  }
}

/// The overlays feed, for rows that push records through the database to the overlay engine: the
/// views' running animations go before the engine does, as a host's would with its window.
class HostileFeedFixture : public OverlayFeedFixture {
 protected:
  void TearDown() override {
    removeAnimations(*container);
    OverlayFeedFixture::TearDown();
  }
  static void removeAnimations(platform::ui::View& view) {
    platform::animation::removeAllAnimations(view);
    for (const auto& subview : view.subviews()) removeAnimations(*subview);
  }
};

/// A text that is hostile wherever it lands: markup, format directives, escapes, line and
/// paragraph separators, a right-to-left mark and multi-byte characters, over and over, about
/// `bytes` long as a JSON string on the wire (1 MB by default: the most a database message or a
/// REST body may carry is a little more).
inline std::string hostileText(std::size_t bytes = 1'000'000) {
  static const std::string piece = "W<b>&amp;%s%n\\\"'\n\r\t\u2028\u200F\u00E9\u6F22\U0001F600 ";
  static const std::size_t escaped = platform::foundation::Json(piece).dump().size() - 2;
  std::string text;
  for (std::size_t written = 0; written < bytes; written += escaped) text += piece;
  return text;
}

}  // namespace otvtest
