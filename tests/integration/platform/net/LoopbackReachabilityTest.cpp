// The real monitor on a machine whose only interface is the loopback: a network namespace of the
// test's own, with `lo` up and no route out. A backend on 127.0.0.1 is reachable there, and the
// monitor never says otherwise before its first check has answered. Before, `status()` guessed
// from the default route until then, and a channel play asked it first: "no internet".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Net/ReachabilityMonitor.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/NetworkNamespace.h"

namespace otvtest {
namespace {

using platform::net::ReachabilityMonitor;
using platform::net::ReachabilityStatus;
using platform::runtime::RunLoop;

// Set, to the file to create at the end, in the run inside the namespace.
constexpr const char* kInsideFlag = "OTV_LOOPBACK_NETNS_INSIDE";

// Inside the namespace: the monitor for 127.0.0.1.
void checkInside(const char* done) {
  ASSERT_EQ(runToEnd({"ip", "link", "set", "lo", "up"}, {}, 30), 0);
  auto monitor = ReachabilityMonitor::create("127.0.0.1");
  ASSERT_NE(monitor, nullptr);
  std::vector<std::string> heard;
  monitor->setListener([&](const ReachabilityStatus& status) { heard.push_back(status.text()); });
  ASSERT_TRUE(monitor->startListening());
  EXPECT_EQ(monitor->status().text(), "undetermined") << "no guess before the first check";
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !heard.empty(); }, 10.0));
  EXPECT_EQ(heard, std::vector<std::string>{"reachable(ethernetOrWiFi)"});
  EXPECT_TRUE(monitor->isReachable());
  if (!testing::Test::HasFailure()) std::fclose(std::fopen(done, "w"));
}

TEST(LoopbackReachability, AHostOnTheLoopbackIsReachableWithoutARouteOut) {
  if (const char* done = std::getenv(kInsideFlag)) return checkInside(done);
  if (!canUnshare()) {
    OTV_CANNOT_RUN_HERE("no permission to make a network namespace");
  }
  char marker[] = "/tmp/otv-loopback-XXXXXX";
  ASSERT_NE(mkdtemp(marker), nullptr);
  const std::string done = std::string(marker) + "/done";
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::string(test->test_suite_name()) + "." + test->name();
  // This same case runs again inside the namespace, with the route-watching monitor whatever
  // else the machine offers (a NetworkManager would answer for the machine, not the namespace).
  const auto status =
      runCaseInNetworkNamespace(self, {std::string(kInsideFlag) + "=" + done, "GIO_USE_NETWORK_MONITOR=netlink"}, 60);
  const bool insideFinished = std::remove(done.c_str()) == 0;
  rmdir(marker);
  EXPECT_EQ(status, 0) << "the run inside the namespace failed";
  EXPECT_TRUE(insideFinished) << "the run inside the namespace did not get to its end";
}

}  // namespace
}  // namespace otvtest
