#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/SendTap.h"
#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using otv::OTVDatabaseServiceOverlayOperation;

class OverlayReportsTest : public OverlayFeedFixture {
 protected:
  void write(const std::string& path, const platform::foundation::Json& value) {
    env.databaseServer().set(path, value.dump());
    settle();
  }
};

TEST_F(OverlayReportsTest, TheFeedAddsChangesAndRemovesOverlayViews) {
  write("channels/c1/overlays/o1", imageOverlayJson("o1"));
  write("channels/c1/overlays/o2", imageOverlayJson("o2"));
  EXPECT_EQ(overlayIds(), (Strings{"o1", "o2"}));
  auto changed = imageOverlayJson("o1");
  changed["name"] = "renamed";
  write("channels/c1/overlays/o1", changed);
  EXPECT_EQ(overlayIds(), (Strings{"o2", "o1"}));
  write("channels/c1/overlays/o2", nullptr);
  EXPECT_EQ(overlayIds(), Strings{"o1"});
}

TEST_F(OverlayReportsTest, RecordsOfAnyOtherChannelAreDropped) {
  otv::OTVOverlay overlay(jsonObject(imageOverlayJson("o9").dump()));
  controller->channelDidChangeOverlay("c2", OTVDatabaseServiceOverlayOperation::added, overlay);
  EXPECT_TRUE(overlayIds().empty());
  controller->channelDidChangeOverlay("c1", OTVDatabaseServiceOverlayOperation::added, overlay);
  EXPECT_EQ(overlayIds(), Strings{"o9"});
  controller->channelDidChangeOverlay("c2", OTVDatabaseServiceOverlayOperation::removed, overlay);
  EXPECT_EQ(overlayIds(), Strings{"o9"});
  // A removal without an id is ignored.
  controller->channelDidChangeOverlay("c1", OTVDatabaseServiceOverlayOperation::removed, otv::OTVOverlay{});
  EXPECT_EQ(overlayIds(), Strings{"o9"});
  // After stop no channel is played: nothing gets through.
  controller->stop();
  controller->channelDidChangeOverlay("c1", OTVDatabaseServiceOverlayOperation::added, overlay);
  EXPECT_TRUE(overlayIds().empty());
}

TEST_F(OverlayReportsTest, AShownOverlayIsCountedAndALinkTapPausesCountsAndOpens) {
  write("channels/c1/overlays/o1", imageOverlayJson("o1", "http://shop.test/item"));
  env.loop().advance(1);
  EXPECT_EQ(analyticsEvents(), (Strings{"VIDEO VIEW/Play Channel Live", "OVERLAY VIEW/Play Stream"}));

  // The overlay sits at 10 %, 10 %, 20 % x 20 % of the 640 x 360 container.
  ASSERT_NE(platform::ui::sendTap(*container, {100, 60}), nullptr);
  settle();
  EXPECT_EQ(player->calls, Strings{"pause"});
  EXPECT_EQ(analyticsEvents(),
            (Strings{"VIDEO VIEW/Play Channel Live", "OVERLAY VIEW/Play Stream", "OVERLAY CLICKED/CLICK"}));
  ASSERT_EQ(env.opener().opened().size(), 1u);
  EXPECT_EQ(env.opener().opened().front().toString(), "http://shop.test/item");
}

TEST_F(OverlayReportsTest, StatusAndSingleOverlayReportsChangeNothing) {
  const auto before = host->calls;
  controller->channelDidChangeStatus("c1", std::string("s9"), false);
  controller->overlayDidChange("c1", "o1", otv::OTVOverlay(jsonObject(imageOverlayJson("o1").dump())));
  EXPECT_TRUE(overlayIds().empty());
  EXPECT_EQ(host->calls, before);
  EXPECT_EQ(player->calls, Strings{});
}

// The SDK's own system player reports `playing` from inside the engine's play call, before the
// channel's first overlay record arrives; the overlays of that first play still start.
TEST_F(ControllerFixture, OverlaysOfAChannelsFirstPlayStartOnTheSystemPlayer) {
  attach();
  env.databaseServer().set("channels/c1/overlays/o1", imageOverlayJson("o1").dump());
  serveChannel("c1", StreamSpec{});
  controller->play("c1");
  settle();
  env.loop().advance(1);
  EXPECT_EQ(analyticsEvents(), (Strings{"VIDEO VIEW/Play Channel Live", "OVERLAY VIEW/Play Stream"}));
}

}  // namespace
}  // namespace otvtest
