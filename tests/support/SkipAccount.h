#pragma once

#include <gtest/gtest.h>

#include <string>

namespace otvtest {

/// Tells how a test program's cases ended, for its exit status: CTest takes a case for passed,
/// failed or skipped from that status alone (tests/CMakeLists.txt), never from gtest's output.
///
/// A case skipped with a stated reason (OTV_CANNOT_RUN_HERE, CannotRunHere.h) is a skip. Any other
/// skip is a failure: a bare GTEST_SKIP, and above all the cases gtest marks skipped when their
/// suite's set-up failed (a peer that did not start). Each such case gets a line on stdout naming
/// it and why.
///
/// With OTV_CASE_LOG naming a file, every case that ends is also appended to it as one line, for
/// the tally of a whole run (scripts/tally), where a program that runs many cases counts each:
///   "passed|failed|stated|unstated <tab> Suite.Case <tab> reason <tab> program <tab> gtest filter"
/// (a reason for the two kinds of skip only; the program's file name and its --gtest_filter tell
/// which CTest test ran the case). The log is the program's own: it is taken out of the
/// environment, so that a process the program starts (a case's half in a namespace) adds nothing.
class SkipAccount : public testing::EmptyTestEventListener {
 public:
  /// The exit status of a program whose cases all skipped for a stated reason.
  static constexpr int kSkippedStatus = 77;

  /// Takes OTV_CASE_LOG out of the environment: made before the cases run, on the main thread.
  SkipAccount();

  void OnTestEnd(const testing::TestInfo& info) override;

  /// The program's exit status, given RUN_ALL_TESTS's: that status when it failed; else 1 when a
  /// case skipped for no stated reason or no case ran at all, kSkippedStatus when every case that
  /// ran skipped for a stated reason, and 0 otherwise. Says on stdout why when it is not 0.
  int exitStatus(int runResult) const;

 private:
  void log(const char* kind, const std::string& testCase, const std::string& reason) const;

  std::string logPath_;
  int ended_ = 0;
  int statedSkips_ = 0;
  int unstatedSkips_ = 0;
};

}  // namespace otvtest
