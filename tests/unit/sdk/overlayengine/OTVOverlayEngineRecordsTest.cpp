/*
 * Tests how the overlay engine turns channel records into views inside a container it lays over
 * the root view. Records arrive through addOverlayView, updateOverlayView, removeOverlayView,
 * setOverlay and setOverlays, and the engine keeps them in a map apart from their views. Views are
 * bounded twice: by their number (kMaxOverlays) and by the share of the container their hotspots
 * cover (kMaxScreensOfOverlays). A due record past either bound waits in order, and the engine
 * writes one console line per channel. Views are made at most kViewsPerTurn per loop turn, so
 * tests drain the loop with runPending before checking. prepare must run before any add, or the
 * record is dropped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/UI/AutoresizingMask.h"
#include "Platform/UI/SendTap.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "unit/sdk/overlayengine/EngineFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayState;
using platform::ui::Rect;
using Strings = std::vector<std::string>;

// A hotspot size a thousand views of which cover 0.6 of the container: the bound on their number
// is met before the bound on their area.
constexpr platform::ui::Size kSmall = {2, 3};

// Each test starts from the fixture's engine, prepared on a timeline channel 1280 wide, with the
// console capture emptied. Tests that expect no log lines then see only what their own steps
// wrote.
class OTVOverlayEngineRecordsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Without this, every add would be dropped with "container is not setup", as the early-record
    // test shows.
    engine->prepare(timelineChannel());
    // Any line written while preparing is cleared, so it counts toward no test's expected log.
    log.clear();
  }
  /// The console lines the engine wrote about its bound on records.
  Strings boundLines() const {
    // Keeps only lines that have the engine's prefix and contain " past ". Both the count line and
    // the area line match. Other engine lines, such as "overlay is already added", do not.
    Strings lines;
    for (const std::string& line : log.lines()) {
      if (line.starts_with("OTVOverlayEngine: ") && line.find(" past ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

// The engine is built on its own bare view and never prepared. Its delegate is null because the
// fixture's SetUp set one on `engine` only.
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

// The container is checked as the last subview, so it lies above whatever the root already held.
// Its frame equals the root's 400 x 200 bounds, and it grows with the root through its mask.
TEST_F(OTVOverlayEngineRecordsTest, PreparingPutsAClippingContainerOverTheWholeRootView) {
  const auto& container = engine->overlaysContainerView();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(root->subviews().back(), container);
  EXPECT_EQ(container->frame(), Rect(0, 0, 400, 200));
  EXPECT_TRUE(container->clipsToBounds());
  EXPECT_EQ(container->autoresizingMask(),
            platform::ui::AutoresizingMask::flexibleWidth | platform::ui::AutoresizingMask::flexibleHeight);
  EXPECT_EQ(container->delegate(), engine);
  // The channel's frame (1280 by default) is kept apart from the container view's 400-pixel width,
  // and each overlay view is given that frame.
  EXPECT_EQ(engine->container()->width, 1280);
}

// The state stays unknown because no playing report has started the timeline. The log stays empty
// because a normal add writes nothing.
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

// The type names must match exactly. viewIds lists views back to front, so the order of adding is
// the order of the list.
TEST_F(OTVOverlayEngineRecordsTest, BannerAndPollRecordsGetTheirKindsOfView) {
  engine->addOverlayView(overlayRecord("banner", {.type = "Banner"}));
  engine->addOverlayView(overlayRecord("poll", {.type = "Head-to-Head Poll"}));
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVBannerOverlayView>(engine->getOverlayView("banner")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVHeadToHeadPollOverlayView>(engine->getOverlayView("poll")), nullptr);
  EXPECT_EQ(viewIds(), (Strings{"banner", "poll"}));
}

// Unlike a type with no view, these three cases write no line and store no record.
TEST_F(OTVOverlayEngineRecordsTest, RecordsThatAreNotEnabledNotLiveOrWithoutIdAreIgnoredSilently) {
  engine->addOverlayView(overlayRecord("off", {.enabled = false}));
  engine->addOverlayView(overlayRecord("offair", {.live = false}));
  engine->addOverlayView(overlayRecord(std::nullopt));
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
  EXPECT_TRUE(log.lines().empty());
}

// The second add is refused because a view with that id is shown. The stored href proves the first
// record was not replaced. updateOverlayView is the call that replaces.
TEST_F(OTVOverlayEngineRecordsTest, ASecondRecordWithAShownIdIsDroppedAndTheFirstStays) {
  engine->addOverlayView(overlayRecord("a", {.href = "http://first.test/"}));
  engine->addOverlayView(overlayRecord("a", {.href = "http://second.test/"}));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: overlay is already added"});
  EXPECT_EQ(viewIds(), Strings{"a"});
  EXPECT_EQ(engine->overlays().at("a").data->hotspots->front().properties->href, "http://first.test/");
}

// "image" is refused while the default "Image" is accepted, so the match is case-sensitive. The
// log is cleared each round so each type's own line is checked.
TEST_F(OTVOverlayEngineRecordsTest, RecordsWhoseTypeHasNoViewAreDroppedWithALine) {
  for (const char* type : {"Twitter Feed", "image", "Quiz"}) {
    log.clear();
    engine->addOverlayView(overlayRecord("x", {.type = type}));
    EXPECT_TRUE(log.contains("OTVOverlayEngine: can't create view for that kind of overlay")) << type;
  }
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
}

// A record given before any container is not queued: preparing afterwards finds nothing to show.
TEST_F(OTVOverlayEngineRecordsTest, ARecordBeforeAnyContainerIsDroppedAndNotShownLater) {
  auto bare = std::make_shared<platform::ui::View>(Rect(0, 0, 400, 200));
  auto early = std::make_shared<otv::OTVOverlayEngine>(bare);
  early->addOverlayView(overlayRecord("a"));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: container is not setup"});
  EXPECT_TRUE(early->overlays().empty());
  early->prepare(timelineChannel());
  EXPECT_TRUE(early->overlaysContainerView()->subviews().empty());
}

// A prepare with the timeline off detaches and empties the first container and leaves none. A
// later add is dropped with a line.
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

  // The engine is prepared again so the frameless case starts from a live container. The log is
  // cleared to show that a missing frame, unlike a disabled timeline, removes the container
  // without writing anything.
  engine->prepare(timelineChannel());
  otv::OTVChannel frameless = timelineChannel();
  frameless.container.reset();
  log.clear();
  engine->prepare(frameless);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(engine->overlaysContainerView(), nullptr);
  EXPECT_TRUE(root->subviews().empty());
}

// A second prepare detaches the old container and leaves the new one as the root's only subview.
// Stored records survive without views until they are added again. New views take the new channel
// width, 640 here.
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

// An update replaces the view whether or not the record changed: the new view, in its initial
// state, goes on top and starts at once when the views were started (a show reported again).
TEST_F(OTVOverlayEngineRecordsTest, AnUpdateReplacesTheViewWithANewOneOnTop) {
  // Each case records whether the update changes the href and whether the timeline was started
  // before the records came.
  struct Case {
    const char* name;
    std::optional<std::string> href;
    bool started;
  };
  const Case cases[] = {
      {"changed, before the start", "http://new.test/", false},
      {"changed, once started", "http://new.test/", true},
      {"given again as it is, before the start", std::nullopt, false},
      {"given again as it is, once started", std::nullopt, true},
  };
  // Each case builds a fresh engine on the same root and delegate, so no case inherits views,
  // records or a started timeline from the one before.
  for (const auto& c : cases) {
    engine = std::make_shared<otv::OTVOverlayEngine>(root);
    engine->setDelegate(delegate);
    engine->prepare(timelineChannel());
    if (c.started) report(otv::OTVPlayerState::playing);
    engine->addOverlayView(overlayRecord("a"));
    engine->addOverlayView(overlayRecord("b"));
    // Queued turns run here so the shows of "a" and "b" are reported and then cleared, leaving
    // only what the update causes.
    loop->runPending();
    delegate->reports.clear();
    auto before = engine->getOverlayView("a");
    ASSERT_NE(before, nullptr) << c.name;
    // With a nullopt href the record is the same as the stored one. A new view is still expected.
    engine->updateOverlayView(overlayRecord("a", {.href = c.href}));
    auto after = engine->getOverlayView("a");
    ASSERT_NE(after, nullptr) << c.name;
    EXPECT_NE(after, before) << c.name;
    EXPECT_EQ(before->superview(), nullptr) << c.name;
    // The new view is added last, so "a" moves above "b" even though it was added first.
    EXPECT_EQ(viewIds(), (Strings{"b", "a"})) << c.name;
    EXPECT_EQ(after->getState() != OTVOverlayState::unknown, c.started) << c.name;
    // Each case checks the stored href: the new record replaces the old one, including the nullopt
    // href when the record is given again as it is.
    EXPECT_EQ(engine->overlays().at("a").data->hotspots->front().properties->href, c.href) << c.name;
    loop->runPending();
    // "show a" is reported again only when the views were already started.
    EXPECT_EQ(delegate->reports, c.started ? Strings{"show a"} : Strings{}) << c.name;
  }
}

// An update that is no longer live takes the view and the record away without a line, just as a
// non-live record is ignored on add.
TEST_F(OTVOverlayEngineRecordsTest, AnUpdateToARecordNoLongerLiveRemovesViewAndRecord) {
  engine->addOverlayView(overlayRecord("a"));
  engine->updateOverlayView(overlayRecord("a", {.live = false}));
  EXPECT_TRUE(viewIds().empty());
  EXPECT_TRUE(engine->overlays().empty());
  EXPECT_TRUE(log.lines().empty());
}

// An update for an unknown id behaves like an add. An update with no id is dropped silently.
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
  // A weak pointer is kept so the test can tell whether anything still owns the view after
  // removal.
  std::weak_ptr<otv::OTVOverlayView> removed = engine->getOverlayView("a");
  engine->removeOverlayView("a");
  EXPECT_TRUE(removed.expired()) << "a view taken out of the container is freed";
  // Removing an id that was never stored changes neither views nor records.
  engine->removeOverlayView("zzz");
  EXPECT_EQ(viewIds(), Strings{"b"});
  EXPECT_EQ(storedIds(), Strings{"b"});
}

// A channel's database may hold thousands of records its broadcaster kept: the engine keeps every
// one and bounds its views. A record waiting for its start time holds no view, so 1,000 records
// due later leave room for one due now, and each is shown at its own time.
TEST_F(OTVOverlayEngineRecordsTest, ScheduledRecordsBeyondTheViewBoundAreAllShownAtTheirTimes) {
  // The number of scheduled records equals the view bound. The one extra record due now is then
  // past the bound, unless waiting records hold no views.
  const std::size_t bound = otv::OTVOverlayEngine::kMaxOverlays;
  // The 100000 offset keeps every id the same length, so the text order of the ids follows i.
  auto id = [](std::size_t i) { return "o" + std::to_string(100000 + i); };
  std::map<std::string, double> shownAt;
  // emplace keeps the first show time only, so any later show of the same id cannot overwrite it.
  delegate->onShow = [&](const otv::OTVOverlay& overlay) { shownAt.emplace(*overlay.id, engine->elapsedTime()); };
  report(otv::OTVPlayerState::playing);
  for (std::size_t i = 0; i < bound; ++i) {
    // Start times cycle through 100 to 109; for example, i = 23 starts at 103. kSmall keeps the
    // area bound out of play.
    engine->addOverlayView(
        overlayRecord(id(i), {.goLiveAt = true, .start = 100.0 + static_cast<double>(i % 10), .size = kSmall}));
  }
  // Without goLiveAt, "now" is due at once, and it ends after 10 seconds.
  engine->addOverlayView(overlayRecord("now", {.stayLiveFor = true, .duration = 10}));
  std::size_t mostViews = 0;
  // 120 one-second ticks pass the latest start, 109, while the peak number of views is tracked.
  for (int second = 0; second < 120; ++second) {
    ticks(1);
    mostViews = std::max(mostViews, viewIds().size());
  }
  EXPECT_EQ(engine->overlays().size(), bound + 1) << "every record is kept";
  ASSERT_TRUE(shownAt.contains("now")) << "the record due at once was never shown";
  EXPECT_EQ(shownAt.at("now"), 0);
  for (std::size_t i = 0; i < bound; ++i) {
    ASSERT_TRUE(shownAt.contains(id(i))) << id(i) << " was never shown";
    EXPECT_EQ(shownAt.at(id(i)), 100.0 + static_cast<double>(i % 10)) << id(i);
  }
  EXPECT_LE(mostViews, bound);
  // The streamed front() runs only when the expectation fails, and it fails only when the list is
  // not empty.
  EXPECT_TRUE(boundLines().empty()) << "nothing had to wait: " << boundLines().front();
}

// Past the bound on views a due record waits, with one line for the channel, and takes the room
// a view leaves: a removed record's, a changed record's, or one whose run ended, such as an
// overlay that exits when tapped, at once, also while the timeline is paused. One message's views
// are made a bounded number per turn.
TEST_F(OTVOverlayEngineRecordsTest, RecordsPastTheViewBoundWaitAndTakeTheRoomAViewLeaves) {
  const std::size_t bound = otv::OTVOverlayEngine::kMaxOverlays;
  const std::string waiting = "OTVOverlayEngine: overlays past " + std::to_string(bound) +
                              " views for this channel wait for room";
  auto id = [](std::size_t i) { return "o" + std::to_string(100000 + i); };
  report(otv::OTVPlayerState::playing);
  // The first record exits when tapped; the others show at once.
  engine->addOverlayView(overlayRecord(id(0), {.click = "open_url_exit", .size = kSmall}));
  // Adding bound + 3 records leaves three waiting once the bound is met.
  for (std::size_t i = 1; i < bound + 3; ++i) engine->addOverlayView(overlayRecord(id(i), {.size = kSmall}));
  // Before the loop runs, only the first turn's views exist.
  EXPECT_LE(viewIds().size(), otv::OTVOverlayEngine::kViewsPerTurn) << "one turn makes a bounded number";
  loop->runPending();
  Strings expected;
  for (std::size_t i = 0; i < bound; ++i) expected.push_back(id(i));
  EXPECT_EQ(viewIds(), expected) << "the first records the feed gave, in order";
  EXPECT_EQ(engine->overlays().size(), bound + 3) << "the others are kept";
  // Three records wait, but only one line is written.
  EXPECT_EQ(boundLines(), Strings{waiting});

  // Freed room goes to id(bound), the first record that waited, and its view goes on top.
  engine->removeOverlayView(id(5));
  EXPECT_EQ(viewIds().back(), id(bound)) << "a removal's room goes to the first waiting";

  // Pausing shows that freed room is handed on even while the timeline is stopped.
  report(otv::OTVPlayerState::paused);
  ASSERT_NE(engine->getOverlayView(id(0)), nullptr);
  platform::ui::sendTap(*engine->getOverlayView(id(0)), {5, 5});
  // The tap's exit is handled in a queued turn, so the loop is drained before checking.
  loop->runPending();
  EXPECT_EQ(engine->getOverlayView(id(0)), nullptr) << "its run ended: its room was taken";
  // Ending a run frees the view's room but keeps the record.
  EXPECT_TRUE(engine->overlays().contains(id(0)));
  const auto next = engine->getOverlayView(id(bound + 1));
  ASSERT_NE(next, nullptr) << "the tap's room took the next record while paused";
  // The new view is made idle because the timeline is paused.
  EXPECT_EQ(next->getState(), OTVOverlayState::idle);

  // An update that is no longer live frees room the same way a removal does, and id(bound + 2)
  // takes it.
  engine->updateOverlayView(overlayRecord(id(7), {.live = false, .size = kSmall}));
  EXPECT_NE(engine->getOverlayView(id(bound + 2)), nullptr) << "so did the room of a record no longer live";
  EXPECT_EQ(viewIds().size(), bound);
  EXPECT_EQ(boundLines(), Strings{waiting}) << "one line while the records stay";

  // Dropping every record resets the once-per-channel line, so refilling past the bound writes it
  // a second time.
  engine->setOverlays({});
  for (std::size_t i = 0; i < bound + 1; ++i) engine->addOverlayView(overlayRecord(id(i), {.size = kSmall}));
  loop->runPending();
  EXPECT_EQ(boundLines(), (Strings{waiting, waiting})) << "once more after the records were dropped";
}

// A feed that replaces its records faster than the views are made: each turn makes or lets go of
// a bounded number of views, and a record is built from its latest state only.
TEST_F(OTVOverlayEngineRecordsTest, ViewsAreBuiltFromTheLatestStateABoundedNumberPerTurn) {
  report(otv::OTVPlayerState::playing);
  auto id = [](int i) { return "o" + std::to_string(10000 + i); };
  // Each version differs only in its href, which tells which feed state a view was built from.
  auto versionOf = [](const otv::OTVOverlayView& view) { return view.overlay().data->hotspots->front().properties->href; };
  std::set<const otv::OTVOverlayView*> made;
  // Collects the address of every view seen in the container, to count how many distinct views
  // were ever made.
  auto noteViews = [&] {
    for (const auto& subview : engine->overlaysContainerView()->subviews()) {
      made.insert(dynamic_cast<const otv::OTVOverlayView*>(subview.get()));
    }
  };
  // Three full versions of 1500 records are set before the loop runs, so the first turn's views
  // come from early states and the rest should come from the latest state.
  for (int version = 0; version < 3; ++version) {
    for (int i = 0; i < 1500; ++i) {
      engine->setOverlay(id(i), overlayRecord(id(i), {.href = "https://v" + std::to_string(version) + ".test/",
                                                      .size = kSmall}));
    }
    noteViews();
  }
  std::size_t before = viewIds().size();
  // Runs one turn at a time until runOne reports no more pending work. After each turn it checks
  // that the number of views grew by at most kViewsPerTurn.
  for (bool ran = true; ran;) {
    ran = loop->runOne();
    const std::size_t now = viewIds().size();
    EXPECT_LE(now, before + otv::OTVOverlayEngine::kViewsPerTurn);
    before = now;
    noteViews();
  }
  // The assert requires the 1500 records to fill the view bound once all turns have run.
  ASSERT_EQ(viewIds().size(), otv::OTVOverlayEngine::kMaxOverlays);
  for (const auto& subview : engine->overlaysContainerView()->subviews()) {
    EXPECT_EQ(versionOf(dynamic_cast<const otv::OTVOverlayView&>(*subview)), "https://v2.test/");
  }
  // Views from versions 0 and 1 can only have come from the first turn, which ran while they were
  // current. That gives the bound plus one turn's worth.
  EXPECT_LE(made.size(), otv::OTVOverlayEngine::kMaxOverlays + otv::OTVOverlayEngine::kViewsPerTurn)
      << "the views made from earlier states were those of the first turn only";

  // Given again as it is with every view taken, a record gets a new view on top, started, in the
  // room its old view leaves (not that of a record waiting for room).
  const auto old = engine->getOverlayView(id(0));
  ASSERT_NE(old, nullptr);
  // The record is given again unchanged, with every view slot taken. Its old view's room must
  // serve it rather than a waiting record.
  engine->updateOverlayView(overlayRecord(id(0), {.href = "https://v2.test/", .size = kSmall}));
  loop->runPending();
  const auto renewed = engine->getOverlayView(id(0));
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(renewed, old);
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(viewIds().back(), id(0));
  EXPECT_EQ(viewIds().size(), otv::OTVOverlayEngine::kMaxOverlays);
  EXPECT_NE(renewed->getState(), OTVOverlayState::unknown) << "started at once";
}

// The views' area is bounded beside their number: a record's view counts its default hotspot's
// rectangle in percent of the container, as far as it lies within the container (which clips it);
// a rectangle of no finite size, or no hotspot, counts nothing. Each row adds 20 records of one
// hotspot and counts the views made.
TEST_F(OTVOverlayEngineRecordsTest, EachViewCountsTheShareOfTheContainerItsHotspotCovers) {
  // In each case below, the expected count follows from the area one view covers. Half the
  // container counts 0.5, so 2 * screens such views fill the bound. A quarter (50 x 50) lets in 4
  // * screens.
  const std::size_t screens = otv::OTVOverlayEngine::kMaxScreensOfOverlays;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    platform::ui::Point position;
    platform::ui::Size size;
    std::size_t views;
  };
  const std::vector<Case> cases = {
      {"half the container", {0, 0}, {50, 100}, 2 * screens},
      {"half of it past the right edge", {50, 0}, {100, 100}, 2 * screens},
      {"half of it past the left edge", {-50, 0}, {100, 100}, 2 * screens},
      {"a negative width spans back from the position", {100, 0}, {-50, 100}, 2 * screens},
      {"both sizes negative", {100, 100}, {-50, -100}, 2 * screens},
      {"twice the container counts the container", {-50, -50}, {200, 200}, screens},
      {"sizes beyond any screen count the container", {0, 0}, {1e18, 1e18}, screens},
      {"a quarter, as from a feed", {25, 25}, {50, 50}, 4 * screens},
      {"wholly outside", {150, 0}, {50, 50}, 20},
      {"no height", {0, 0}, {100, 0}, 20},
      {"a width that is not a number", {0, 0}, {nan, 100}, 20},
      {"an endless width", {0, 0}, {infinity, 100}, 20},
      {"an endless position", {-infinity, 0}, {100, 100}, 20},
  };
  report(otv::OTVPlayerState::playing);
  for (const Case& c : cases) {
    // Clearing the records between cases stops one case's views from using up the next case's
    // area.
    engine->setOverlays({});
    for (int i = 0; i < 20; ++i) {
      // The ids o10 to o29 have the same length, so their text order follows i.
      engine->addOverlayView(overlayRecord("o" + std::to_string(10 + i), {.position = c.position, .size = c.size}));
    }
    loop->runPending();
    EXPECT_EQ(viewIds().size(), c.views) << c.name;
  }
  // A record without a default hotspot counts nothing either.
  engine->setOverlays({});
  for (int i = 0; i < 20; ++i) {
    otv::OTVOverlay record = overlayRecord("o" + std::to_string(10 + i), {.size = {100, 100}});
    // The hotspot index points past the record's single hotspot, so it has no default hotspot. Its
    // 100 x 100 size, which would otherwise count one screen, counts nothing.
    record.data->hotspotIndex = 3;
    engine->addOverlayView(record);
  }
  loop->runPending();
  EXPECT_EQ(viewIds().size(), 20u) << "no default hotspot";
}

// Past the bound on the views' area a due record waits, with one line for the channel, behind
// those due before it, and each takes the room views leave once there is enough for it: a removed
// record's, or that of a view whose run ended. A view made early for a record not yet due gives
// its room back to a due one.
TEST_F(OTVOverlayEngineRecordsTest, RecordsPastTheAreaBoundWaitInTurnForRoomViewsLeave) {
  const std::size_t screens = otv::OTVOverlayEngine::kMaxScreensOfOverlays;
  const std::string areaLine = "OTVOverlayEngine: overlays past " + std::to_string(screens) +
                               " screens of views for this channel wait for room";
  // Each of these records covers half the container and exits when tapped, so a tap can free its
  // room.
  const RecordSpec half = {.click = "open_url_exit", .position = {0, 0}, .size = {50, 100}};
  auto id = [](std::size_t i) { return "h" + std::to_string(100 + i); };
  report(otv::OTVPlayerState::playing);
  // "later" is not due until 100 seconds. It gets a view early only because the area is free at
  // that moment.
  engine->addOverlayView(overlayRecord("later", {.goLiveAt = true, .start = 100, .position = {0, 0}, .size = {50, 100}}));
  ASSERT_NE(engine->getOverlayView("later"), nullptr) << "made early into free room";
  // 2 * screens halves fill the area exactly. Being due, they take back the room that "later"
  // held.
  for (std::size_t i = 0; i < 2 * screens; ++i) engine->addOverlayView(overlayRecord(id(i), half));
  loop->runPending();
  EXPECT_EQ(engine->getOverlayView("later"), nullptr) << "a due record took its room back";
  EXPECT_EQ(viewIds().size(), 2 * screens);
  EXPECT_TRUE(boundLines().empty());

  // The whole-screen record cannot fit. The 1 x 1 dots would fit, but they came due after it, so
  // they wait.
  engine->addOverlayView(overlayRecord("whole", {.position = {0, 0}, .size = {100, 100}}));
  engine->addOverlayView(overlayRecord("dot", {.size = {1, 1}}));
  engine->addOverlayView(overlayRecord("dot2", {.size = {1, 1}}));
  loop->runPending();
  EXPECT_EQ(engine->getOverlayView("whole"), nullptr);
  EXPECT_EQ(engine->getOverlayView("dot"), nullptr) << "records due after a waiting one wait behind it";
  EXPECT_EQ(boundLines(), Strings{areaLine});

  // Removing one half frees half a screen, which is too little for "whole". The dots stay behind
  // it.
  engine->removeOverlayView(id(0));
  loop->runPending();
  EXPECT_EQ(engine->getOverlayView("whole"), nullptr) << "half a screen is too little for it";
  EXPECT_EQ(engine->getOverlayView("dot"), nullptr);
  engine->addOverlayView(overlayRecord("dot3", {.size = {1, 1}}));
  EXPECT_EQ(engine->getOverlayView("dot3"), nullptr) << "a record that would fit waits behind those due before it";

  // Pausing shows that a tap's exit frees room while the timeline is stopped. With id(0) already
  // removed, freeing id(1) makes a full screen for "whole".
  report(otv::OTVPlayerState::paused);
  ASSERT_NE(engine->getOverlayView(id(1)), nullptr);
  platform::ui::sendTap(*engine->getOverlayView(id(1)), {5, 5});
  loop->runPending();
  EXPECT_EQ(engine->getOverlayView(id(1)), nullptr) << "its run ended: its room was taken";
  ASSERT_FALSE(viewIds().empty());
  EXPECT_EQ(viewIds().back(), "whole") << "two halves make room for the whole screen";
  EXPECT_EQ(engine->getOverlayView("dot"), nullptr) << "the area is taken again";

  // Another half freed lets the tiny dots in, on top, in the order they came due.
  engine->removeOverlayView(id(2));
  loop->runPending();
  const Strings ids = viewIds();
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(Strings(ids.end() - 3, ids.end()), (Strings{"dot", "dot2", "dot3"}))
      << "in the order they came due";
  EXPECT_EQ(boundLines(), Strings{areaLine}) << "one line while the records stay";

  // Dropping the records resets the area line. Refilling with one half too many writes it a second
  // time.
  engine->setOverlays({});
  for (std::size_t i = 0; i < 2 * screens + 1; ++i) engine->addOverlayView(overlayRecord(id(i), half));
  loop->runPending();
  EXPECT_EQ(boundLines(), (Strings{areaLine, areaLine})) << "once more after the records were dropped";
}

// The area bound holds large views back, not small ones: once the large views went (changed,
// removed, dropped), as many small records as the bound on their number allows are shown.
TEST_F(OTVOverlayEngineRecordsTest, SmallRecordsAreNotHeldUpByTheAreaLargeViewsLeft) {
  const std::size_t screens = otv::OTVOverlayEngine::kMaxScreensOfOverlays;
  const std::size_t bound = otv::OTVOverlayEngine::kMaxOverlays;
  auto id = [](std::size_t i) { return "o" + std::to_string(100000 + i); };
  report(otv::OTVPlayerState::playing);
  // Each round sets 2 * screens + 1 halves. The last one is held back by the area bound, and every
  // version keeps the same count.
  for (int version = 0; version < 3; ++version) {
    for (std::size_t i = 0; i < 2 * screens + 1; ++i) {
      engine->setOverlay(id(i), overlayRecord(id(i), {.href = "https://v" + std::to_string(version) + ".test/",
                                                      .position = {0, 0}, .size = {50, 100}}));
    }
    loop->runPending();
    ASSERT_EQ(viewIds().size(), 2 * screens) << "the area bound holds the last one back";
  }
  // The log is cleared so that only lines written after the shrink are checked.
  log.clear();
  // Some large records removed, the others (the one waiting too) changed to small ones, and more
  // small ones: one more than the views the engine holds.
  for (std::size_t i = 0; i < screens; ++i) engine->removeOverlayView(id(i));
  for (std::size_t i = screens; i < 2 * screens + 1; ++i) engine->updateOverlayView(overlayRecord(id(i), {.size = kSmall}));
  for (std::size_t i = 2 * screens + 1; i < bound + screens + 1; ++i) {
    engine->addOverlayView(overlayRecord(id(i), {.size = kSmall}));
  }
  loop->runPending();
  // Only the count bound applies now, so just the count line appears. No leftover area holds the
  // small records back.
  EXPECT_EQ(viewIds().size(), bound);
  EXPECT_EQ(boundLines(), Strings{"OTVOverlayEngine: overlays past " + std::to_string(bound) +
                                  " views for this channel wait for room"});
  engine->setOverlays({});
  // After the records are dropped, exactly `bound` small records all get views.
  for (std::size_t i = 0; i < bound; ++i) engine->addOverlayView(overlayRecord(id(i), {.size = kSmall}));
  loop->runPending();
  EXPECT_EQ(viewIds().size(), bound) << "after the records were dropped";
}

// A view's area is its record's share of the container, whatever the container's size: the same
// records are let in at any size, and a resize lets in no more.
TEST_F(OTVOverlayEngineRecordsTest, TheContainersSizeChangesNoAdmission) {
  // The sizes include an empty container and a huge one. A hotspot's area is counted in percent,
  // so neither size changes the count.
  const std::size_t screens = otv::OTVOverlayEngine::kMaxScreensOfOverlays;
  const std::vector<Rect> sizes = {Rect(0, 0, 400, 200), Rect(0, 0, 0, 0), Rect(0, 0, 4000, 10), Rect(0, 0, 1e9, 1e9)};
  report(otv::OTVPlayerState::playing);
  for (const Rect& size : sizes) {
    // The root is resized and its layout run before the records are set, so the container has the
    // new size when views are admitted.
    root->setFrame(size);
    loop->runPending();
    engine->setOverlays({});
    for (int i = 0; i < 10; ++i) {
      // Each record is the right half of the container, so 2 * screens of the 10 fill the area.
      engine->addOverlayView(overlayRecord("o" + std::to_string(10 + i), {.position = {50, 0}, .size = {50, 100}}));
    }
    loop->runPending();
    EXPECT_EQ(viewIds().size(), 2 * screens) << size.width() << "x" << size.height();
    // Halving the width and doubling the height leaves the area full in percent, so the tiny
    // "next" record still waits.
    root->setFrame(Rect(0, 0, size.width() / 2, size.height() * 2));
    loop->runPending();
    engine->addOverlayView(overlayRecord("next", {.size = {1, 1}}));
    loop->runPending();
    EXPECT_EQ(viewIds().size(), 2 * screens) << "after a resize from " << size.width() << "x" << size.height();
  }
}

TEST_F(OTVOverlayEngineRecordsTest, SetOverlayActsByWhetherARecordIsStoredAndGiven) {
  // Each case gives whether "x" is stored beforehand, what record, if any, setOverlay receives,
  // and the view ids expected afterward.
  struct Case {
    const char* name;
    bool stored;
    std::optional<otv::OTVOverlay> given;
    Strings views;
  };
  const otv::OTVOverlay changed = overlayRecord("x", {.href = "http://given.test/"});
  // The rows cover every pair of stored/not stored and given/not given, plus a given record equal
  // to the stored one.
  const Case cases[] = {
      {"stored and given: update", true, changed, {"keep", "x"}},
      {"stored and given as it is: update", true, overlayRecord("x"), {"keep", "x"}},
      {"stored, none given: remove", true, std::nullopt, {"keep"}},
      {"not stored, given: add", false, changed, {"keep", "x"}},
      {"neither: nothing", false, std::nullopt, {"keep"}},
  };
  for (const auto& c : cases) {
    // Clearing all records first makes each case start from only what it adds.
    engine->setOverlays({});
    if (c.stored) engine->addOverlayView(overlayRecord("x"));
    engine->addOverlayView(overlayRecord("keep"));
    auto earlier = engine->getOverlayView("x");
    engine->setOverlay("x", c.given);
    EXPECT_EQ(viewIds(), c.views) << c.name;
    // An update always makes a new view, even when the given record equals the stored one.
    if (c.stored && c.given) {
      EXPECT_NE(engine->getOverlayView("x"), earlier) << c.name;
    }
    EXPECT_EQ(engine->overlays().contains("x"), c.given.has_value()) << c.name;
  }
}

TEST_F(OTVOverlayEngineRecordsTest, SetOverlaysReplacesEverythingAndAnEmptyMapLeavesAnEmptyContainer) {
  engine->addOverlayView(overlayRecord("old"));
  // A nullopt entry such as "b" is skipped. The old record is replaced along with everything else.
  engine->setOverlays({{"a", overlayRecord("a")}, {"b", std::nullopt}, {"c", overlayRecord("c")}});
  EXPECT_EQ(viewIds(), (Strings{"a", "c"}));
  EXPECT_EQ(storedIds(), (Strings{"a", "c"}));
  engine->setOverlays({});
  EXPECT_TRUE(engine->overlays().empty());
  ASSERT_NE(engine->overlaysContainerView(), nullptr);
  EXPECT_TRUE(engine->overlaysContainerView()->subviews().empty());
  // An empty map empties the container but leaves it attached to the root.
  EXPECT_EQ(engine->overlaysContainerView()->superview(), root);
}

TEST_F(OTVOverlayEngineRecordsTest, RemoveAllOverlaysTakesEverySubviewAndKeepsTheRecords) {
  engine->addOverlayView(overlayRecord("a"));
  // A plain view the engine never made is added to show that removeAllOverlays clears every
  // subview, not only the engine's own.
  engine->overlaysContainerView()->addSubview(std::make_shared<platform::ui::View>(Rect(0, 0, 5, 5)));
  engine->removeAllOverlays();
  EXPECT_TRUE(engine->overlaysContainerView()->subviews().empty());
  EXPECT_EQ(storedIds(), Strings{"a"});
  // The record stays without a view: an add for its id makes one again.
  engine->addOverlayView(overlayRecord("a"));
  EXPECT_EQ(viewIds(), Strings{"a"});
}

TEST_F(OTVOverlayEngineRecordsTest, GetOverlayViewFindsTheEnginesViewWhileItIsInTheContainer) {
  // A plain subview placed first shows that the lookup skips views that are not overlay views.
  engine->overlaysContainerView()->addSubview(std::make_shared<platform::ui::View>());
  engine->addOverlayView(overlayRecord("a"));
  auto view = engine->getOverlayView("a");
  ASSERT_NE(view, nullptr);
  // The stray view has the same id but was not added by the engine, so the lookup keeps returning
  // the engine's own view.
  auto stray = std::make_shared<otv::OTVOverlayView>(overlayRecord("a"), otv::OTVContainer());
  engine->overlaysContainerView()->addSubview(stray);
  EXPECT_EQ(engine->getOverlayView("a"), view) << "a view the engine did not add is not the record's";
  EXPECT_EQ(engine->getOverlayView("zzz"), nullptr);
  EXPECT_EQ(engine->getOverlayView(std::nullopt), nullptr);
  // Removing a view by other means is enough to make the lookup miss it, even though the record
  // stays stored.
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
  // The default hotspot at 10 %, 20 % sized 30 % x 40 % of 400 x 200 gives (40, 40, 120, 80). At
  // 800 x 400 it gives (80, 80, 240, 160).
  EXPECT_EQ(still->frame(), Rect(40, 40, 120, 80));
  ASSERT_TRUE(fading->isAnimating());
  root->setFrame(Rect(0, 0, 800, 400));
  loop->runPending();
  EXPECT_EQ(engine->overlaysContainerView()->bounds(), Rect(0, 0, 800, 400));
  EXPECT_EQ(still->frame(), Rect(80, 80, 240, 160));
  // A view that is fading in keeps its old frame through the resize. The loop is advanced past its
  // animation and a layout is forced to place it.
  EXPECT_EQ(fading->frame(), Rect(40, 40, 120, 80)) << "kept until the next pass after its animation";
  loop->advance(1.0);
  engine->overlaysContainerView()->setNeedsLayout();
  loop->runPending();
  EXPECT_EQ(fading->frame(), Rect(80, 80, 240, 160));
}

TEST_F(OTVOverlayEngineRecordsTest, ALayoutReportWithoutAContainerLogsALine) {
  // The engine is never prepared, so a layout report finds no container and writes a line.
  auto bare = std::make_shared<otv::OTVOverlayEngine>(std::make_shared<platform::ui::View>());
  bare->layoutDidChange();
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayEngine: container is not setup"});
}

}  // namespace
}  // namespace otvtest
