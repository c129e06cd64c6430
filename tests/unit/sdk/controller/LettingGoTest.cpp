#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OrvaneTV.h"
#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using platform::net::FakeHttpClient;

// A host may make its own controller and let it go at any moment: the channel's watches leave
// the server and its presence record is deleted, whatever the play was doing.
class LettingGoTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    attach();
  }
  /// Lets the controller go, and time pass beyond any wait it had begun.
  void letGo() {
    std::weak_ptr<otv::OTVPlayerController> weak = controller;
    controller.reset();
    settle();
    env.loop().advance(2 * otv::OTVPlayerController::kStartupHoldSeconds);
    settle();
    EXPECT_TRUE(weak.expired());
  }
  /// Lets the controller go and checks that nothing of its channel c1 stays on the database server.
  void letGoAndExpectNothingLeft() {
    letGo();
    EXPECT_TRUE(listenedPaths().empty());
    EXPECT_TRUE(viewers("c1", "s1").is_null());
  }
};

TEST_F(LettingGoTest, EndsTheWatchesAndThePresenceRecordWhereverThePlayIs) {
  struct Row {
    std::string moment;
    std::function<void()> reach;
  };
  const std::vector<Row> rows = {
      {"while the channel plays",
       [this] {
         serveChannel("c1", StreamSpec{});
         controller->play("c1");
         settle();
         ASSERT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays"}));
         ASSERT_EQ(viewers("c1", "s1").size(), 1u);
       }},
      {"while its start-up work waits for the stream",
       [this] {
         controller->setCustomPlayer(std::make_shared<HostPlayerView>());
         serveChannel("c1", StreamSpec{});
         controller->play("c1");
         settle();
       }},
      {"after a failed channel request",
       [this] {
         env.http().script(channelUrl("c1"), FakeHttpClient::Reply::status(500));
         controller->play("c1");
         settle();
         ASSERT_EQ(listenedPaths(), std::set<std::string>{"/channels/c1/live"});
       }},
      {"after a stop",
       [this] {
         serveChannel("c1", StreamSpec{});
         controller->play("c1");
         settle();
         controller->stop();
         settle();
       }},
      {"after a stream played alone",
       [this] {
         serveChannel("c1", StreamSpec{});
         controller->play("c1");
         settle();
         controller->playWithStreamUrl("http://media.test/alone/index.m3u8");
         settle();
         ASSERT_EQ(viewers("c1", "s1").size(), 1u) << "a stream played alone leaves the channel's record";
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.moment);
    controller = otv::OTVPlayerController::make();
    controller->setPlaybackDelegate(host);
    attach();
    row.reach();
    letGoAndExpectNothingLeft();
  }
}

TEST_F(LettingGoTest, AChannelAnswerThatArrivesAfterwardsStartsNothing) {
  env.http().script(channelUrl("c1"), FakeHttpClient::Reply::hold());
  controller->play("c1");
  settle();
  letGoAndExpectNothingLeft();
  host->calls.clear();
  ASSERT_TRUE(env.http().completeHeld(channelUrl("c1"),
                                      FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump())));
  settle();
  EXPECT_TRUE(listenedPaths().empty());
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_TRUE(host->calls.empty());
}

// The process-wide player's channel is no business of a host's own controller let go.
TEST_F(LettingGoTest, TheProcessWidePlayersChannelKeepsItsWatchesAndRecord) {
  auto other = otv::OrvaneTV::player();
  ASSERT_NE(other, nullptr);
  other->setContainerView(std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 640, 360}));
  serveChannel("c2", StreamSpec{.id = "s2", .src = "http://media.test/two/index.m3u8"});
  other->play("c2");
  settle();
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  ASSERT_EQ(viewers("c1", "s1").size(), 1u);
  letGo();
  EXPECT_TRUE(viewers("c1", "s1").is_null());
  EXPECT_EQ(listenedPaths(), (std::set<std::string>{"/channels/c2/live", "/channels/c2/overlays"}));
  EXPECT_EQ(viewers("c2", "s2").size(), 1u);
}

}  // namespace
}  // namespace otvtest
