#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/AutoresizingMask.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "unit/sdk/overlayengine/EngineFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayState;
using platform::ui::Rect;
using Strings = std::vector<std::string>;

class OTVOverlayEngineRecordsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine->prepare(timelineChannel());
    log.clear();
  }
  /// The console lines the engine wrote about its bound on records.
  Strings boundLines() const {
    Strings lines;
    for (const std::string& line : log.lines()) {
      if (line.starts_with("OTVOverlayEngine: ") && line.find(" past ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(OTVOverlayEngineRecordsTest, ANewEngineAddsNothingToItsRootView) {
  auto bare = std::make_shared<platform::ui::View>(Rect(0, 0, 10, 10));
  auto unprepared = std::make_shared<otv::OTVOverlayEngine>(bare);
  EXPECT_TRUE(bare->subviews().empty());
  EXPECT_EQ(unprepared->overlaysContainerView(), nullptr);
  EXPECT_FALSE(unprepared->container());
  EXPECT_FALSE(unprepared->isTimerRunning());
  EXPECT_EQ(unprepared->elapsedTime(), 0);
  EXPECT_FALSE(unprepared->isOverlaysHasBeenStarted());
  EXPECT_EQ(unprepared->delegate(), nullptr);
}

TEST_F(OTVOverlayEngineRecordsTest, PreparingPutsAClippingContainerOverTheWholeRootView) {
  const auto& container = engine->overlaysContainerView();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(root->subviews().back(), container);
  EXPECT_EQ(container->frame(), Rect(0, 0, 400, 200));
  EXPECT_TRUE(container->clipsToBounds());
  EXPECT_EQ(container->autoresizingMask(),
            platform::ui::AutoresizingMask::flexibleWidth | platform::ui::AutoresizingMask::flexibleHeight);
  EXPECT_EQ(container->delegate(), engine);
  EXPECT_EQ(engine->container()->width, 1280);
}

TEST_F(OTVOverlayEngineRecordsTest, AnEnabledLiveRecordGetsAViewOfItsTypeMadeWithTheChannelsFrame) {
  engine->addOverlayView(overlayRecord("a"));
  auto view = std::dynamic_pointer_cast<otv::OTVImageOverlayView>(engine->getOverlayView("a"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->container().width, 1280);
  EXPECT_EQ(view->delegate(), engine);
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown) << "not started before the timeline";
  EXPECT_EQ(storedIds(), Strings{"a"});
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, BannerAndPollRecordsGetTheirKindsOfView) {
  engine->addOverlayView(overlayRecord("banner", {.type = "Banner"}));
  engine->addOverlayView(overlayRecord("poll", {.type = "Head-to-Head Poll"}));
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVBannerOverlayView>(engine->getOverlayView("banner")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVHeadToHeadPollOverlayView>(engine->getOverlayView("poll")), nullptr);
  EXPECT_EQ(viewIds(), (Strings{"banner", "poll"}));
}

TEST_F(OTVOverlayEngineRecordsTest, RecordsThatAreNotEnabledNotLiveOrWithoutIdAreIgnoredSilently) {
  engine->addOverlayView(overlayRecord("off", {.enabled = false}));
  engine->addOverlayView(overlayRecord("offair", {.live = false}));
  engine->addOverlayView(overlayRecord(std::nullopt));
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, ASecondRecordWithAShownIdIsDroppedAndTheFirstStays) {
  engine->addOverlayView(overlayRecord("a", {.href = "http://first.test/"}));
  engine->addOverlayView(overlayRecord("a", {.href = "http://second.test/"}));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: overlay is already added"});
  EXPECT_EQ(viewIds(), Strings{"a"});
  EXPECT_EQ(engine->overlays().at("a").data->hotspots->front().properties->href, "http://first.test/");
}

TEST_F(OTVOverlayEngineRecordsTest, RecordsWhoseTypeHasNoViewAreDroppedWithALine) {
  for (const char* type : {"Twitter Feed", "image", "Quiz"}) {
    log.clear();
    engine->addOverlayView(overlayRecord("x", {.type = type}));
    EXPECT_TRUE(log.contains("OTVOverlayEngine: can't create view for that kind of overlay")) << type;
  }
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, ARecordBeforeAnyContainerIsDroppedAndNotShownLater) {
  auto bare = std::make_shared<platform::ui::View>(Rect(0, 0, 400, 200));
  auto early = std::make_shared<otv::OTVOverlayEngine>(bare);
  early->addOverlayView(overlayRecord("a"));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: container is not setup"});
  EXPECT_TRUE(early->overlays().empty());
  early->prepare(timelineChannel());
  EXPECT_TRUE(early->overlaysContainerView()->subviews().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, AChannelWithoutTimelineOrFrameLeavesNoContainerSoItsRecordsGetNoViews) {
  engine->addOverlayView(overlayRecord("a"));
  auto first = engine->overlaysContainerView();
  otv::OTVChannel disabled = timelineChannel();
  disabled.timelineEnabled = false;
  engine->prepare(disabled);
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: timeline is disabled"});
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(engine->overlaysContainerView(), nullptr);
  EXPECT_TRUE(root->subviews().empty());
  engine->addOverlayView(overlayRecord("b"));
  EXPECT_TRUE(log.contains("OTVOverlayEngine: container is not setup"));

  engine->prepare(timelineChannel());
  otv::OTVChannel frameless = timelineChannel();
  frameless.container.reset();
  log.clear();
  engine->prepare(frameless);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(engine->overlaysContainerView(), nullptr);
  EXPECT_TRUE(root->subviews().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, ASecondPrepareReplacesTheContainerAndKeepsTheRecordsWithoutViews) {
  engine->addOverlayView(overlayRecord("a"));
  auto first = engine->overlaysContainerView();
  engine->prepare(timelineChannel(640));
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_NE(engine->overlaysContainerView(), first);
  EXPECT_EQ(root->subviews().size(), 1u);
  EXPECT_EQ(storedIds(), Strings{"a"});
  EXPECT_TRUE(viewIds().empty());
  engine->addOverlayView(overlayRecord("b"));
  EXPECT_EQ(engine->getOverlayView("b")->container().width, 640);
}

TEST_F(OTVOverlayEngineRecordsTest, AnUpdateReplacesTheViewWithANewOneOnTop) {
  engine->addOverlayView(overlayRecord("a"));
  engine->addOverlayView(overlayRecord("b"));
  auto before = engine->getOverlayView("a");
  engine->updateOverlayView(overlayRecord("a", {.href = "http://new.test/"}));
  auto after = engine->getOverlayView("a");
  EXPECT_NE(after, before);
  EXPECT_EQ(before->superview(), nullptr);
  EXPECT_EQ(viewIds(), (Strings{"b", "a"}));
  EXPECT_EQ(after->getState(), OTVOverlayState::unknown);
  EXPECT_EQ(engine->overlays().at("a").data->hotspots->front().properties->href, "http://new.test/");
}

TEST_F(OTVOverlayEngineRecordsTest, AnUpdateToARecordNoLongerLiveRemovesViewAndRecord) {
  engine->addOverlayView(overlayRecord("a"));
  engine->updateOverlayView(overlayRecord("a", {.live = false}));
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, AnUpdateForAnUnknownIdAddsAndOneWithoutIdDoesNothing) {
  engine->updateOverlayView(overlayRecord("new"));
  EXPECT_EQ(viewIds(), Strings{"new"});
  engine->updateOverlayView(overlayRecord(std::nullopt));
  EXPECT_EQ(viewIds(), Strings{"new"});
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OTVOverlayEngineRecordsTest, RemovingTakesViewAndRecordAndAnUnknownIdChangesNothing) {
  engine->addOverlayView(overlayRecord("a"));
  engine->addOverlayView(overlayRecord("b"));
  std::weak_ptr<otv::OTVOverlayView> removed = engine->getOverlayView("a");
  engine->removeOverlayView("a");
  EXPECT_TRUE(removed.expired()) << "a view taken out of the container is freed";
  engine->removeOverlayView("zzz");
  EXPECT_EQ(viewIds(), Strings{"b"});
  EXPECT_EQ(storedIds(), Strings{"b"});
}

// A channel's database may hold thousands of records its broadcaster kept: the engine keeps a
// bounded number, and the records that give way are the oldest the viewer does not see (not yet
// started, waiting for their start time, or done), so the newest record, due now, is shown.
TEST_F(OTVOverlayEngineRecordsTest, OfFiveThousandStoredRecordsTheNewestDueOneIsShown) {
  const std::size_t bound = otv::OTVOverlayEngine::kMaxOverlays;
  const std::string givingWay = "OTVOverlayEngine: overlays past " + std::to_string(bound) +
                                " for this channel: the oldest not on screen give way to newer ones";
  auto id = [](std::size_t i) { return "o" + std::to_string(100000 + i); };
  constexpr std::size_t kStored = 5000;
  const std::string newest = id(kStored - 1);
  struct Case {
    const char* name;
    bool startedFirst;  // the timeline runs before the records come
    RecordSpec old;     // the schedule of every record but the newest
    int ticksBefore;    // seconds of the timeline after each thousand old records
  };
  const Case cases[] = {
      {"all come before the timeline starts", false, {}, 0},
      {"the old ones wait for a start time long ahead", true, {.goLiveAt = true, .start = 100000}, 0},
      {"the old ones were shown for a second and are done", true, {.stayLiveFor = true, .duration = 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->setOverlays({});
    engine->prepare(timelineChannel());
    report(otv::OTVPlayerState::stopped);
    if (c.startedFirst) report(otv::OTVPlayerState::playing);
    log.clear();
    for (std::size_t i = 0; i + 1 < kStored; ++i) {
      engine->addOverlayView(overlayRecord(id(i), c.old));
      if ((i + 1) % bound == 0) ticks(c.ticksBefore);
    }
    engine->addOverlayView(overlayRecord(newest));
    if (!c.startedFirst) report(otv::OTVPlayerState::playing);
    ticks(1);

    EXPECT_EQ(engine->overlays().size(), bound);
    const auto view = engine->getOverlayView(newest);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getState(), OTVOverlayState::idle);
    EXPECT_EQ(viewIds().back(), newest);
    EXPECT_EQ(boundLines(), Strings{givingWay}) << "one line for all that gave way";
  }
}

// A record not on screen gives way first; only when every record kept is on screen is a new one
// refused, with one line for the channel (again only once its records were dropped). A removal
// makes room for one more, an update of a kept record stays possible, and a view that leaves the
// screen makes room at the next tick.
TEST_F(OTVOverlayEngineRecordsTest, WhenEveryKeptRecordIsOnScreenNewOnesAreRefusedWithOneLine) {
  const std::size_t bound = otv::OTVOverlayEngine::kMaxOverlays;
  const std::string full = "OTVOverlayEngine: refused overlays past " + std::to_string(bound) + " for this channel";
  const std::string givingWay = "OTVOverlayEngine: overlays past " + std::to_string(bound) +
                                " for this channel: the oldest not on screen give way to newer ones";
  auto id = [](std::size_t i) { return "o" + std::to_string(100000 + i); };
  report(otv::OTVPlayerState::playing);
  // The first ten wait for a start time an hour ahead; the others show at once.
  auto fill = [&] {
    for (std::size_t i = 0; i < bound + 50; ++i) {
      engine->addOverlayView(overlayRecord(id(i), i < 10 ? RecordSpec{.goLiveAt = true, .start = 3600} : RecordSpec{}));
    }
  };
  fill();
  Strings expected;
  for (std::size_t i = 10; i < bound + 10; ++i) expected.push_back(id(i));
  EXPECT_EQ(viewIds(), expected) << "the waiting ones gave way; the records on screen keep their views, in order";
  EXPECT_EQ(storedIds(), expected);
  EXPECT_EQ(boundLines(), (Strings{givingWay, full}));

  engine->updateOverlayView(overlayRecord(id(10), {.href = "https://changed.test/"}));
  EXPECT_EQ(viewIds().back(), id(10));
  engine->removeOverlayView(id(11));
  engine->addOverlayView(overlayRecord("late"));
  engine->addOverlayView(overlayRecord("later"));
  EXPECT_EQ(viewIds().back(), "late");
  EXPECT_EQ(viewIds().size(), bound);
  EXPECT_FALSE(engine->overlays().contains("later"));
  EXPECT_EQ(boundLines(), (Strings{givingWay, full})) << "one line each while the records stay";

  // A record that leaves the screen (its view closed) makes room once the timeline goes on.
  engine->updateOverlayView(overlayRecord(id(12), {.stayLiveFor = true, .duration = 1}));
  ticks(2);
  EXPECT_EQ(engine->getOverlayView(id(12))->getState(), OTVOverlayState::unknown);
  engine->addOverlayView(overlayRecord("after it left"));
  EXPECT_EQ(viewIds().back(), "after it left");
  EXPECT_FALSE(engine->overlays().contains(id(12)));

  engine->setOverlays({});
  EXPECT_TRUE(viewIds().empty());
  fill();
  EXPECT_EQ(viewIds(), expected);
  EXPECT_EQ(boundLines(), (Strings{givingWay, full, givingWay, full})) << "once more after the records were dropped";
}

TEST_F(OTVOverlayEngineRecordsTest, SetOverlayActsByWhetherARecordIsStoredAndGiven) {
  struct Case {
    const char* name;
    bool stored;
    bool given;
    Strings views;
  };
  const Case cases[] = {
      {"stored and given: update", true, true, {"keep", "x"}},
      {"stored, none given: remove", true, false, {"keep"}},
      {"not stored, given: add", false, true, {"keep", "x"}},
      {"neither: nothing", false, false, {"keep"}},
  };
  for (const auto& c : cases) {
    engine->setOverlays({});
    engine->addOverlayView(overlayRecord("keep"));
    if (c.stored) engine->addOverlayView(overlayRecord("x"));
    auto earlier = engine->getOverlayView("x");
    engine->setOverlay("x", c.given ? std::optional(overlayRecord("x", {.href = "http://given.test/"})) : std::nullopt);
    EXPECT_EQ(viewIds(), c.views) << c.name;
    if (c.stored && c.given) {
      EXPECT_NE(engine->getOverlayView("x"), earlier) << c.name;
    }
    EXPECT_EQ(engine->overlays().contains("x"), c.given) << c.name;
  }
}

TEST_F(OTVOverlayEngineRecordsTest, SetOverlaysReplacesEverythingAndAnEmptyMapLeavesAnEmptyContainer) {
  engine->addOverlayView(overlayRecord("old"));
  engine->setOverlays({{"a", overlayRecord("a")}, {"b", std::nullopt}, {"c", overlayRecord("c")}});
  EXPECT_EQ(viewIds(), (Strings{"a", "c"}));
  EXPECT_EQ(storedIds(), (Strings{"a", "c"}));
  engine->setOverlays({});
  EXPECT_TRUE(engine->overlays().empty());
  ASSERT_NE(engine->overlaysContainerView(), nullptr);
  EXPECT_TRUE(engine->overlaysContainerView()->subviews().empty());
  EXPECT_EQ(engine->overlaysContainerView()->superview(), root);
}

TEST_F(OTVOverlayEngineRecordsTest, RemoveAllOverlaysTakesEverySubviewAndKeepsTheRecords) {
  engine->addOverlayView(overlayRecord("a"));
  engine->overlaysContainerView()->addSubview(std::make_shared<platform::ui::View>(Rect(0, 0, 5, 5)));
  engine->removeAllOverlays();
  EXPECT_TRUE(engine->overlaysContainerView()->subviews().empty());
  EXPECT_EQ(storedIds(), Strings{"a"});
  // The record stays without a view: an add for its id makes one again.
  engine->addOverlayView(overlayRecord("a"));
  EXPECT_EQ(viewIds(), Strings{"a"});
}

TEST_F(OTVOverlayEngineRecordsTest, GetOverlayViewFindsTheEnginesViewWhileItIsInTheContainer) {
  engine->overlaysContainerView()->addSubview(std::make_shared<platform::ui::View>());
  engine->addOverlayView(overlayRecord("a"));
  auto view = engine->getOverlayView("a");
  ASSERT_NE(view, nullptr);
  auto stray = std::make_shared<otv::OTVOverlayView>(overlayRecord("a"), otv::OTVContainer());
  engine->overlaysContainerView()->addSubview(stray);
  EXPECT_EQ(engine->getOverlayView("a"), view) << "a view the engine did not add is not the record's";
  EXPECT_EQ(engine->getOverlayView("zzz"), nullptr);
  EXPECT_EQ(engine->getOverlayView(std::nullopt), nullptr);
  view->removeFromSuperview();
  EXPECT_EQ(engine->getOverlayView("a"), nullptr) << "taken out by other means";
  EXPECT_EQ(storedIds(), Strings{"a"});
  engine->addOverlayView(overlayRecord("a"));
  EXPECT_NE(engine->getOverlayView("a"), nullptr);
}

TEST_F(OTVOverlayEngineRecordsTest, AResizedRootViewPlacesEveryOverlayViewThatIsNotAnimating) {
  engine->addOverlayView(overlayRecord("still"));
  engine->addOverlayView(overlayRecord("fading", {.enter = "fade_in"}));
  report(otv::OTVPlayerState::playing);
  loop->runPending();
  auto still = engine->getOverlayView("still");
  auto fading = engine->getOverlayView("fading");
  EXPECT_EQ(still->frame(), Rect(40, 40, 120, 80));
  ASSERT_TRUE(fading->isAnimating());
  root->setFrame(Rect(0, 0, 800, 400));
  loop->runPending();
  EXPECT_EQ(engine->overlaysContainerView()->bounds(), Rect(0, 0, 800, 400));
  EXPECT_EQ(still->frame(), Rect(80, 80, 240, 160));
  EXPECT_EQ(fading->frame(), Rect(40, 40, 120, 80)) << "kept until the next pass after its animation";
  loop->advance(1.0);
  engine->overlaysContainerView()->setNeedsLayout();
  loop->runPending();
  EXPECT_EQ(fading->frame(), Rect(80, 80, 240, 160));
}

TEST_F(OTVOverlayEngineRecordsTest, ALayoutReportWithoutAContainerLogsALine) {
  auto bare = std::make_shared<otv::OTVOverlayEngine>(std::make_shared<platform::ui::View>());
  bare->layoutDidChange();
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: container is not setup"});
}

}  // namespace
}  // namespace otvtest
