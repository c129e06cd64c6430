#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Testing/Net/FakeReachabilityMonitor.h"
#include "Platform/Net/ReachabilityMonitor.h"
#include "Platform/Runtime/ManualRunLoop.h"

using platform::net::ConnectionKind;
using platform::net::FakeReachabilityMonitor;
using platform::net::ReachabilityMonitor;
using platform::net::ReachabilityStatus;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

TEST(ReachabilityStatus, TextFormForLogLines) {
  EXPECT_EQ(ReachabilityStatus::undetermined().text(), "undetermined");
  EXPECT_EQ(ReachabilityStatus::notReachable().text(), "notReachable");
  EXPECT_EQ(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi).text(), "reachable(ethernetOrWiFi)");
  EXPECT_EQ(ReachabilityStatus::reachable(ConnectionKind::cellular).text(), "reachable(cellular)");
  EXPECT_FALSE(ReachabilityStatus::undetermined().isReachable());
}

TEST(ReachabilityMonitor, CreationNeedsAHostNameOrAddress) {
  for (const std::string host : {"www.example.com", "localhost", "127.0.0.1", "::1", "a-b.c0", "example.com."}) {
    EXPECT_NE(ReachabilityMonitor::create(host), nullptr) << host;
  }
  const std::vector<std::string> bad = {"",     "has space", "http://example.com",         "-lead.example",
                                        "a..b", "host/path", std::string(64, 'a') + ".com"};
  for (const std::string& host : bad) {
    EXPECT_EQ(ReachabilityMonitor::create(host), nullptr) << host;
  }
}

TEST(FakeReachabilityMonitor, ReportsFirstStatusThenEachChangeOnTheMainLoop) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  auto monitor = std::make_shared<FakeReachabilityMonitor>(ReachabilityStatus::notReachable());
  std::vector<std::string> heard;
  monitor->setListener([&](const ReachabilityStatus& status) { heard.push_back(status.text()); });

  monitor->setStatus(ReachabilityStatus::undetermined());
  loop->runPending();
  EXPECT_TRUE(heard.empty()) << "nothing before listening starts";

  EXPECT_TRUE(monitor->startListening());
  EXPECT_TRUE(heard.empty()) << "never inside startListening";
  loop->runPending();
  monitor->setStatus(ReachabilityStatus::undetermined());
  monitor->setStatus(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  loop->runPending();
  monitor->setStatus(ReachabilityStatus::reachable(ConnectionKind::cellular));
  loop->runPending();
  EXPECT_EQ(heard, (std::vector<std::string>{"undetermined", "reachable(ethernetOrWiFi)", "reachable(cellular)"}));
  EXPECT_TRUE(monitor->isReachable());

  monitor->stopListening();
  monitor->setStatus(ReachabilityStatus::notReachable());
  loop->runPending();
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_FALSE(monitor->isReachable());
}

TEST(ReachabilityMonitor, InstalledFactoryMakesTheMonitorsUntilRemoved) {
  auto fake = std::make_shared<FakeReachabilityMonitor>();
  std::vector<std::string> asked;
  {
    platform::runtime::ScopedService installed{
        ReachabilityMonitor::service(),
        std::make_shared<ReachabilityMonitor::Factory>([&](const std::string& host) -> std::shared_ptr<ReachabilityMonitor> {
          asked.push_back(host);
          return host == "fails.example" ? nullptr : fake;
        })};
    EXPECT_EQ(ReachabilityMonitor::create("probe.example"), fake);
    EXPECT_EQ(ReachabilityMonitor::create("fails.example"), nullptr);
  }
  auto real = ReachabilityMonitor::create("probe.example");
  EXPECT_NE(real, nullptr);
  EXPECT_NE(real, fake);
  EXPECT_EQ(asked, (std::vector<std::string>{"probe.example", "fails.example"}));
}
