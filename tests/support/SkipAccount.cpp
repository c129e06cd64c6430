#include "support/SkipAccount.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Platform/Foundation/LogText.h"
#include "support/CannotRunHere.h"

namespace otvtest {

namespace {

// On one line, for the log and the line on stdout: whole, its closing line breaks left out.
std::string oneLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return platform::foundation::oneLineText(text, text.size());
}

// What the running suite's set-up reported, when it failed.
std::string failedSetUp() {
  const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
  if (suite == nullptr || !suite->ad_hoc_test_result().Failed()) return {};
  std::string failures;
  const testing::TestResult& result = suite->ad_hoc_test_result();
  for (int i = 0; i < result.total_part_count(); ++i) {
    if (result.GetTestPartResult(i).failed())
      failures += (failures.empty() ? "" : " / ") + std::string(result.GetTestPartResult(i).message());
  }
  return failures;
}

}  // namespace

SkipAccount::SkipAccount() {
  if (const char* path = std::getenv("OTV_CASE_LOG")) logPath_ = path;
  unsetenv("OTV_CASE_LOG");
}

void SkipAccount::OnTestEnd(const testing::TestInfo& info) {
  ++ended_;
  const testing::TestResult& result = *info.result();
  const std::string name = std::string(info.test_suite_name()) + "." + info.name();
  if (!result.Skipped()) {
    log(result.Failed() ? "failed" : "passed", name, "");
    return;
  }
  std::string message;
  for (int i = 0; i < result.total_part_count() && message.empty(); ++i) {
    if (result.GetTestPartResult(i).skipped()) message = result.GetTestPartResult(i).message();
  }
  if (message.rfind(kCannotRunHere, 0) == 0) {
    ++statedSkips_;
    log("stated", name, message.substr(std::strlen(kCannotRunHere)));
    return;
  }
  ++unstatedSkips_;
  std::string why;
  if (const std::string setUp = failedSetUp(); !setUp.empty())
    why = "its suite's set-up failed: " + setUp;
  else if (!message.empty())
    why = "its skip does not state a reason this machine cannot give (\"" + std::string(kCannotRunHere) +
          "...\"): " + message;
  else
    why = "it skipped with no reason";
  why = oneLine(why);
  std::cout << "[ UNSTATED SKIP ] " << name << " did not run, and fails: " << why << std::endl;
  log("unstated", name, why);
}

int SkipAccount::exitStatus(int runResult) const {
  if (runResult != 0 || GTEST_FLAG_GET(list_tests)) return runResult;
  if (unstatedSkips_ > 0) {
    std::cout << "[ UNSTATED SKIP ] " << unstatedSkips_
              << " case(s) did not run for no stated reason: the program fails" << std::endl;
    return 1;
  }
  if (ended_ == 0) {
    std::cout << "[  NO CASE   ] no case ran (does the filter name one?): the program fails" << std::endl;
    return 1;
  }
  return statedSkips_ == ended_ ? kSkippedStatus : 0;
}

void SkipAccount::log(const char* kind, const std::string& testCase, const std::string& reason) const {
  if (logPath_.empty()) return;
  const int file = open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  // One write: the programs CTest runs side by side append to the same file.
  const std::string line = std::string(kind) + "\t" + testCase + "\t" + oneLine(reason) + "\t" +
                           program_invocation_short_name + "\t" + oneLine(GTEST_FLAG_GET(filter)) + "\n";
  [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
  close(file);
}

}  // namespace otvtest
