#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Services/API/OTVNetworkingService.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "support/HostSettings.h"
#include "support/LoopbackPeer.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using platform::runtime::RunLoop;
using platform::ui::Rect;

// Seconds any one step may take on a loaded machine.
constexpr double kBound = 30.0;

// A poll view voting through the real HTTP client against a loopback poll server that counts
// votes; the poll's totals start at 4 and 1.
class PollVoteRestTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { peer = std::make_unique<LoopbackPeer>("polls/server.py", std::vector<std::string>{"4", "1"}); }
  static void TearDownTestSuite() { peer.reset(); }

  PollVoteRestTest() { settings.setApiHost(peer->baseUrl()); }

  ~PollVoteRestTest() override {
    for (const auto& view : container->subviews()) platform::animation::removeAllAnimations(*view);
  }

  /// The poll `pollID` as the server has it now.
  otv::OTVPoll fetch(const std::string& pollID) {
    auto request = otv::OTVNetworkingService().fetchPollDetails(pollID);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !request.isPending(); }, kBound));
    EXPECT_TRUE(request.isFulfilled());
    return request.result().value_or(otv::OTVPoll());
  }

  /// An expanded poll view for `poll`, whose pictures are served by nobody (the server answers 404).
  std::shared_ptr<OTVHeadToHeadPollOverlayView> expandedPoll(const otv::OTVPoll& poll) {
    otv::OTVOverlayDataHotspotPoll styling;
    otv::OTVOverlayDataHotspotPollEntry left;
    left.title = "Left";
    left.imageUrl = peer->baseUrl() + "/images/left.png";
    otv::OTVOverlayDataHotspotPollEntry right;
    right.title = "Right";
    styling.leftentry = left;
    styling.rightentry = right;
    otv::OTVOverlayDataHotspot spot;
    spot.position = {10, 10};
    spot.size = {60, 40};
    spot.poll = styling;
    otv::OTVOverlayData data;
    data.hotspots = std::vector<otv::OTVOverlayDataHotspot>{spot};
    otv::OTVOverlay overlay;
    overlay.id = "poll-overlay";
    overlay.enabled = true;
    overlay.streamON = true;
    overlay.data = data;
    overlay.poll = poll;
    auto view = std::make_shared<OTVHeadToHeadPollOverlayView>(overlay, otv::OTVContainer());
    container->addSubview(view);
    view->start(0);
    view->voteButtonTapped();
    return view;
  }

  static std::unique_ptr<LoopbackPeer> peer;
  HostSettings settings;
  platform::runtime::LogCapture log;
  std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>(Rect(0, 0, 640, 360));
};
std::unique_ptr<LoopbackPeer> PollVoteRestTest::peer;

TEST_F(PollVoteRestTest, AVoteIsCountedAndItsResultReadBack) {
  const otv::OTVPoll poll = fetch("derby");
  ASSERT_TRUE(poll.choices.has_value());
  ASSERT_EQ(poll.choices->size(), 2u);
  auto view = expandedPoll(poll);
  view->option2()->voteTouched();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return view->option2()->voteResultLabel()->text().has_value(); }, kBound));
  // 4 and 2 votes: two thirds, rounded down, on the left.
  EXPECT_EQ(view->option1()->voteResultLabel()->text(), "66%");
  EXPECT_EQ(view->option2()->voteResultLabel()->text(), "34%");
  EXPECT_TRUE(view->errorMessageLabel()->isHidden());
  EXPECT_TRUE(log.contains("successfully voted."));

  const otv::OTVPoll counted = fetch("derby");
  ASSERT_TRUE(counted.choices.has_value());
  ASSERT_EQ(counted.choices->size(), 2u);
  EXPECT_EQ((*counted.choices)[0].totalVotes, 4);
  EXPECT_EQ((*counted.choices)[1].totalVotes, 2);
}

TEST_F(PollVoteRestTest, ARefusedVoteShowsTheErrorLineAndCountsNothing) {
  otv::OTVPoll poll = fetch("final");
  ASSERT_TRUE(poll.choices.has_value());
  ASSERT_EQ(poll.choices->size(), 2u);
  (*poll.choices)[0].id = "no-such-choice";
  auto view = expandedPoll(poll);
  view->option1()->voteTouched();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !view->errorMessageLabel()->isHidden(); }, kBound));
  EXPECT_FALSE(view->option1()->voteResultLabel()->text());

  const otv::OTVPoll unchanged = fetch("final");
  ASSERT_TRUE(unchanged.choices.has_value());
  ASSERT_EQ(unchanged.choices->size(), 2u);
  EXPECT_EQ((*unchanged.choices)[0].totalVotes, 4);
  EXPECT_EQ((*unchanged.choices)[1].totalVotes, 1);
}

}  // namespace
}  // namespace otvtest
