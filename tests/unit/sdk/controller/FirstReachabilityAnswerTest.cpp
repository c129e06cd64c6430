// A channel play before the reachability monitor's first answer waits for that answer (at most
// kReachabilityAnswerSeconds), so that a reachable host is never refused on a guess. Before, the
// play read the monitor's guess (whether the system has a default route), and a machine whose
// only interface is the loopback never played a backend on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::net::ConnectionKind;
using platform::net::ReachabilityMonitor;
using platform::net::ReachabilityStatus;

// A monitor whose first check is still out: undetermined and silent until the test answers.
class UnansweredMonitor final : public ReachabilityMonitor {
 public:
  void setListener(Listener listener) override { listener_ = std::move(listener); }
  bool startListening() override { return true; }
  void stopListening() override {}
  ReachabilityStatus status() const override { return status_; }

  /// The check answers: the status changes and the listener hears it, as from the main loop.
  void answer(ReachabilityStatus status) {
    status_ = status;
    if (auto listener = listener_) listener(status);
  }

 private:
  ReachabilityStatus status_;
  Listener listener_;
};

class FirstReachabilityAnswerTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
    serveChannel("c1", StreamSpec{});
    host->calls.clear();
  }
  bool channelRequested() {
    const Strings urls = requestedUrls();
    return std::find(urls.begin(), urls.end(), channelUrl("c1")) != urls.end();
  }

  std::shared_ptr<UnansweredMonitor> monitor = std::make_shared<UnansweredMonitor>();
  platform::runtime::ScopedService<ReachabilityMonitor::Factory> monitors{
      ReachabilityMonitor::service(),
      std::make_shared<ReachabilityMonitor::Factory>([this](const std::string&) { return monitor; })};
};

struct FirstAnswer {
  std::string name;
  ReachabilityStatus status;
  bool requested;
  Strings heard;
};

void PrintTo(const FirstAnswer& row, std::ostream* out) { *out << row.name; }

class FirstAnswerTest : public FirstReachabilityAnswerTest, public ::testing::WithParamInterface<FirstAnswer> {};

TEST_P(FirstAnswerTest, APlayBeforeTheFirstAnswerWaitsForItAndFollowsIt) {
  const auto& row = GetParam();
  controller->play("c1");
  settle();
  env.loop().advance(otv::OTVPlayerController::kReachabilityAnswerSeconds / 2);
  settle();
  EXPECT_FALSE(channelRequested()) << "nothing goes out on a guess";
  EXPECT_TRUE(host->calls.empty());

  monitor->answer(row.status);
  settle();
  EXPECT_EQ(channelRequested(), row.requested);
  ASSERT_GE(host->calls.size(), row.heard.size());
  EXPECT_EQ(Strings(host->calls.begin(), host->calls.begin() + long(row.heard.size())), row.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FirstAnswerTest,
    ::testing::Values(FirstAnswer{"Reachable",
                                  ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi),
                                  true,
                                  {"reachable", "asked"}},
                      FirstAnswer{"NotReachable",
                                  ReachabilityStatus::notReachable(),
                                  false,
                                  {"not reachable", "asked", "fail noInternetConnection"}},
                      FirstAnswer{"Undetermined", ReachabilityStatus::undetermined(), true, {"reachable", "asked"}}),
    [](const ::testing::TestParamInfo<FirstAnswer>& info) { return info.param.name; });

TEST_F(FirstReachabilityAnswerTest, WithoutAnAnswerThePlayGoesOnAtTheBound) {
  controller->play("c1");
  settle();
  env.loop().advance(otv::OTVPlayerController::kReachabilityAnswerSeconds - 0.01);
  settle();
  EXPECT_FALSE(channelRequested());
  env.loop().advance(0.02);
  settle();
  EXPECT_TRUE(channelRequested()) << "an unanswered check counts as an undetermined network";
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "fail noInternetConnection"), 0);

  // The wait is over for good: a later play does not wait again.
  serveChannel("c2", StreamSpec{});
  controller->play("c2");
  settle();
  const Strings urls = requestedUrls();
  EXPECT_NE(std::find(urls.begin(), urls.end(), channelUrl("c2")), urls.end());
}

TEST_F(FirstReachabilityAnswerTest, OnlyTheLastWaitingPlayGoesOnAndAStopDropsIt) {
  serveChannel("c2", StreamSpec{});
  controller->play("c1");
  controller->play("c2");
  monitor->answer(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  settle();
  EXPECT_FALSE(channelRequested());
  const Strings urls = requestedUrls();
  EXPECT_NE(std::find(urls.begin(), urls.end(), channelUrl("c2")), urls.end());

  // A fresh controller on a fresh unanswered monitor: the stop comes before the answer.
  controller.reset();
  monitor = std::make_shared<UnansweredMonitor>();
  controller = otv::OTVPlayerController::make();
  controller->play("c1");
  controller->stop();
  monitor->answer(ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi));
  env.loop().advance(otv::OTVPlayerController::kReachabilityAnswerSeconds * 2);
  settle();
  EXPECT_FALSE(channelRequested());
}

}  // namespace
}  // namespace otvtest
