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

using platform::net::ReachabilityMonitor;
using platform::net::ReachabilityStatus;
using platform::runtime::RunLoop;

// The real monitor inside a network namespace of its own, where the test may add and remove the
// default route. The outer test re-runs this program under `unshare -n`; the inner one does the work.
// The probe host is an address of a documentation range, so nothing is resolved, and the
// namespace has no link to the outside, so nothing can leave it.

namespace {
constexpr const char* kReachabilityInnerFlag = "OTV_REACHABILITY_NETNS_INNER";

bool runCommand(const std::vector<std::string>& command) { return runToEnd(command, {}, 30) == 0; }
}  // namespace

TEST(ReachabilityNamespace, FollowsTheDefaultRouteComingAndGoing) {
  if (std::getenv(kReachabilityInnerFlag)) OTV_CANNOT_RUN_HERE("this is the run inside the namespace its own run made");
  if (!canUnshare()) {
    OTV_CANNOT_RUN_HERE("no permission to make a network namespace");
  }
  char marker[] = "/tmp/otv-netns-XXXXXX";
  ASSERT_NE(mkdtemp(marker), nullptr);
  const std::string done = std::string(marker) + "/done";
  // The route-watching monitor, whatever else the machine offers (a NetworkManager on the system
  // bus would answer for the host's network, not the namespace's).
  const auto status = runCaseInNetworkNamespace(
      "ReachabilityNamespace.Inner",
      {std::string(kReachabilityInnerFlag) + "=" + done, "GIO_USE_NETWORK_MONITOR=netlink"}, 120);
  const bool innerFinished = std::remove(done.c_str()) == 0;
  rmdir(marker);
  EXPECT_EQ(status, 0) << "the run inside the namespace failed";
  EXPECT_TRUE(innerFinished) << "the run inside the namespace did not get to its end";
}

TEST(ReachabilityNamespace, Inner) {
  const char* done = std::getenv(kReachabilityInnerFlag);
  if (!done) OTV_CANNOT_RUN_HERE("runs only inside the namespace the test above makes");
  ASSERT_TRUE(runCommand({"ip", "link", "set", "lo", "up"}));
  auto monitor = ReachabilityMonitor::create("192.0.2.1");
  ASSERT_NE(monitor, nullptr);
  EXPECT_FALSE(monitor->isReachable()) << "no default route yet";
  std::vector<std::string> heard;
  monitor->setListener([&](const ReachabilityStatus& status) { heard.push_back(status.text()); });
  ASSERT_TRUE(monitor->startListening());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.size() == 1; }, 10.0));

  ASSERT_TRUE(runCommand({"ip", "route", "add", "default", "dev", "lo"}));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.size() == 2; }, 10.0));
  EXPECT_TRUE(monitor->isReachable());

  ASSERT_TRUE(runCommand({"ip", "route", "del", "default", "dev", "lo"}));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return heard.size() == 3; }, 10.0));
  EXPECT_EQ(heard, (std::vector<std::string>{"notReachable", "reachable(ethernetOrWiFi)", "notReachable"}));
  EXPECT_FALSE(monitor->isReachable());
  if (!HasFailure()) std::fclose(std::fopen(done, "w"));
}

}  // namespace otvtest
