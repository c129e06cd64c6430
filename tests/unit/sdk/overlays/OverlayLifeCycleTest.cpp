#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/UI/SendTap.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayState.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayState;
using otv::OTVOverlayView;
using platform::ui::Rect;
using S = OTVOverlayState;
using Strings = std::vector<std::string>;

const std::vector<S> kStates = {S::unknown, S::start, S::enter, S::idle, S::click, S::exit, S::ended};

// A view whose handlers do nothing, so that a state can be set and stays put; `force` bypasses
// the transition rule for one request.
class ParkedOverlayView final : public OTVOverlayView {
 public:
  using OTVOverlayView::OTVOverlayView;
  void force(S state) {
    forced_ = state;
    setState(state);
    forced_.reset();
  }
  bool validateState(S state) const override { return forced_ ? state == *forced_ : OTVOverlayView::validateState(state); }
  void setup() override {}
  void onUnknown() override { ++unknownRuns; }
  void onEnter() override {}
  void onIdle() override {}
  void onClick() override {}
  void onExit() override {}
  void onEnded() override {}
  int unknownRuns = 0;

 private:
  std::optional<S> forced_;
};

// Writes every overridable step it passes through, then runs the base step.
class TracingOverlayView final : public OTVOverlayView {
 public:
  using OTVOverlayView::OTVOverlayView;
  void setup() override {
    trace.push_back("setup");
    OTVOverlayView::setup();
  }
  void setup(const otv::OTVOverlayDataHotspot& spot) override {
    trace.push_back("setup(hotspot)");
    OTVOverlayView::setup(spot);
  }
  void updateRect(const Rect& bounds) override {
    trace.push_back("updateRect");
    OTVOverlayView::updateRect(bounds);
  }
  void onEnter() override {
    trace.push_back("onEnter");
    OTVOverlayView::onEnter();
  }
  void onIdle() override {
    trace.push_back("onIdle");
    OTVOverlayView::onIdle();
  }
  void onClick() override {
    trace.push_back("onClick");
    OTVOverlayView::onClick();
  }
  void onExit() override {
    trace.push_back("onExit");
    OTVOverlayView::onExit();
  }
  void onEnded() override {
    trace.push_back("onEnded");
    OTVOverlayView::onEnded();
  }
  void onUnknown() override {
    trace.push_back("onUnknown");
    OTVOverlayView::onUnknown();
  }
  void executeBehaviour(otv::OTVOverlayBehaviour behaviour, CompletionAction callback) override {
    trace.push_back("execute " + std::string(rawValue(behaviour)));
    OTVOverlayView::executeBehaviour(behaviour, std::move(callback));
  }
  Strings trace;
};

using OverlayLifeCycleTest = OverlayFixture;

TEST_F(OverlayLifeCycleTest, NewViewIsHiddenInUnknownWithOneTapRecogniserAndNoDelegate) {
  auto view = std::make_shared<OTVOverlayView>(record(HotspotProperties{}), otv::OTVContainer());
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_EQ(view->frame(), Rect());
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->gestureRecognizers().size(), 1u);
  EXPECT_EQ(view->delegate(), nullptr);
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_EQ(view->behaviourOnClick(), otv::OTVOverlayBehaviour::openUrl);
  EXPECT_EQ(view->behaviourOnEnter(), otv::OTVOverlayBehaviour::none);
  EXPECT_FALSE(view->opacity());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OverlayLifeCycleTest, TransitionsFollowTheTableFromEveryState) {
  const std::map<S, std::set<S>> allowed = {
      {S::unknown, {S::unknown, S::start, S::enter, S::idle, S::click, S::exit, S::ended}},
      {S::start, {S::enter, S::idle, S::click, S::exit, S::ended}},
      {S::enter, {S::idle, S::click, S::exit, S::ended}},
      {S::idle, {S::click, S::exit, S::ended}},
      {S::click, {S::idle, S::exit, S::ended}},
      {S::exit, {S::ended}},
      {S::ended, {S::unknown}},
  };
  for (S from : kStates) {
    for (S to : kStates) {
      auto view = std::make_shared<ParkedOverlayView>(record(HotspotProperties{}), otv::OTVContainer());
      view->force(from);
      ASSERT_EQ(view->getState(), from);
      const bool expected = allowed.at(from).contains(to);
      EXPECT_EQ(view->OTVOverlayView::validateState(to), expected) << caseName(from) << " -> " << caseName(to);
      view->setState(to);
      // `start` passes on to `enter` within the same call.
      const S reached = to == S::start ? S::enter : to;
      EXPECT_EQ(view->getState(), expected ? reached : from) << caseName(from) << " -> " << caseName(to);
    }
  }
}

TEST_F(OverlayLifeCycleTest, UnknownToUnknownRunsItsHandlerAgain) {
  auto view = std::make_shared<ParkedOverlayView>(record(HotspotProperties{}), otv::OTVContainer());
  const int before = view->unknownRuns;
  view->setState(S::unknown);
  EXPECT_EQ(view->unknownRuns, before + 1);
}

TEST_F(OverlayLifeCycleTest, StateRawValuesRoundTripAndNothingOutsideTheRange) {
  for (S state : kStates) EXPECT_EQ(otv::fromRawValue<S>(rawValue(state)), state);
  EXPECT_EQ(otv::fromRawValue<S>(-1), std::nullopt);
  EXPECT_EQ(otv::fromRawValue<S>(7), std::nullopt);
}

TEST_F(OverlayLifeCycleTest, StartRunsEveryStepThroughTheOverridesAndReportsTheShowOnce) {
  auto view = makeView<TracingOverlayView>(record(HotspotProperties{.enter = "fade_in", .opacity = 80}));
  view->start(0);
  EXPECT_EQ(view->trace, (Strings{"setup", "updateRect", "setup(hotspot)", "onEnter", "execute fade_in"}));
  EXPECT_EQ(view->getState(), S::enter);
  EXPECT_EQ(view->frame(), Rect(40, 10, 100, 50));
  EXPECT_EQ(view->backgroundColor(), platform::ui::Color::clear());
  EXPECT_TRUE(view->isAnimating());
  EXPECT_TRUE(reports->empty());

  loop->advance(1.0);
  EXPECT_EQ(view->getState(), S::idle);
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(*reports, Strings{"show idle alpha=0.8"});
  EXPECT_EQ(view->trace.back(), "onIdle");
  EXPECT_EQ(log.lines(), (Strings{"OTVOverlayView: updateRect, x=40.0, y=10.0, w=100.0, h=50.0", "OTVOverlayView: onEnter"}));
}

TEST_F(OverlayLifeCycleTest, EnterWithoutAnimationTakesTheOpacityBeforeTheShowIsReported) {
  struct Case {
    const char* name;
    HotspotProperties properties;
    const char* report;
  };
  const Case cases[] = {
      {"none named", {.opacity = 60}, "show idle alpha=0.6"},
      {"none", {.enter = "none"}, "show idle alpha=1.0"},
      {"open_url", {.enter = "open_url", .opacity = 30}, "show idle alpha=0.3"},
      {"unknown name", {.enter = "Fade_In", .opacity = 50}, "show idle alpha=0.5"},
  };
  for (const Case& c : cases) {
    reports->clear();
    auto view = makeView(record(c.properties));
    view->start(0);
    // All of start, enter and idle pass inside start(); the show is reported before it returns.
    EXPECT_EQ(view->getState(), S::idle) << c.name;
    EXPECT_EQ(*reports, Strings{c.report}) << c.name;
    EXPECT_FALSE(view->isAnimating()) << c.name;
  }
}

TEST_F(OverlayLifeCycleTest, StartIsIgnoredForGoLiveAtAndRefusedWhileRunning) {
  auto waiting = makeView(scheduled(record(HotspotProperties{}), {.goLiveAt = true}));
  waiting->start(0);
  EXPECT_EQ(waiting->getState(), S::unknown);
  EXPECT_TRUE(reports->empty());

  auto running = makeView(record(HotspotProperties{.enter = "fade_in"}));
  running->start(0);
  running->start(5);
  EXPECT_EQ(running->getState(), S::enter);
  EXPECT_EQ(running->startupTimestamp(), 0);
}

TEST_F(OverlayLifeCycleTest, WithoutADefaultHotspotTheViewPassesHiddenToIdle) {
  otv::OTVOverlay overlay = record(HotspotProperties{.enter = "fade_in"});
  overlay.data->hotspotIndex = 3;
  auto view = makeView(overlay);
  view->start(0);
  EXPECT_EQ(view->getState(), S::idle);
  EXPECT_EQ(view->frame(), Rect());
  EXPECT_EQ(*reports, Strings{"show idle alpha=1.0"});
  EXPECT_EQ(log.lines(), (Strings{"OTVOverlayView: hotspot does not exists at default index",
                                  "OTVOverlayView: hotspot does not exists at default index", "OTVOverlayView: onEnter"}));
}

// A tap on a resting view, by click behaviour: where the view goes and what the delegate hears.
TEST_F(OverlayLifeCycleTest, TapMovesTheViewByItsClickBehaviourThenReportsTheLink) {
  struct Case {
    HotspotProperties properties;
    S after;
    Strings reports;
  };
  const Case cases[] = {
      {{.click = "open_url", .href = "https://example.com/a"}, S::idle, {"open https://example.com/a idle"}},
      {{.exit = "fade_out", .click = "open_url_exit", .href = "https://example.com/b"},
       S::exit,
       {"open https://example.com/b exit"}},
      {{.click = "open_url_exit", .href = "https://example.com/c"}, S::unknown, {"open https://example.com/c unknown"}},
      // Any other click behaviour returns the view to rest, so a tap cannot strand it on screen.
      {{.click = "none", .href = "https://example.com/d"}, S::idle, {"open https://example.com/d idle"}},
      {{.click = "fade_in"}, S::idle, {}},
      {{}, S::idle, {}},
      // The view reports the link unchanged; the system opener decides what it opens.
      {{.href = "javascript:alert(1)"}, S::idle, {"open javascript:alert(1) idle"}},
      {{.href = "not a url"}, S::idle, {}},
  };
  for (const Case& c : cases) {
    auto view = makeView(record(c.properties));
    view->start(0);
    reports->clear();
    ASSERT_EQ(view->getState(), S::idle);
    ASSERT_EQ(platform::ui::sendTap(*container, {50, 20}), view);
    EXPECT_EQ(view->getState(), c.after) << c.properties.click.value_or("(none)");
    EXPECT_EQ(*reports, c.reports) << c.properties.click.value_or("(none)");
    loop->advance(1.0);
    container->subviews().back()->removeFromSuperview();
  }
}

TEST_F(OverlayLifeCycleTest, ClickBehaviourNoneLetsASecondTapAndTheDurationWork) {
  auto view = makeView(scheduled(record(HotspotProperties{.click = "none", .href = "https://example.com"}),
                                 {.stayLiveFor = true, .duration = 10}));
  view->start(0);
  view->onTapAction(nullptr);
  view->onTapAction(nullptr);
  EXPECT_EQ(*reports, (Strings{"show idle alpha=1.0", "open https://example.com idle", "open https://example.com idle"}));
  tick(view, 1, 9);
  EXPECT_EQ(view->getState(), S::idle);
  tick(view, 10, 10);
  EXPECT_EQ(view->getState(), S::unknown);
}

TEST_F(OverlayLifeCycleTest, TapWhileEnteringReportsTheLinkAndTheShowStillFollows) {
  auto view = makeView(record(HotspotProperties{.enter = "fade_in", .href = "https://example.com"}));
  view->start(0);
  loop->advance(0.5);
  view->onTapAction(nullptr);
  EXPECT_EQ(view->getState(), S::idle);
  EXPECT_EQ(*reports, Strings{"open https://example.com idle"});
  loop->advance(0.5);
  // The enter completion's request for idle is refused (already idle); its report is sent.
  EXPECT_EQ(view->getState(), S::idle);
  EXPECT_EQ(*reports, (Strings{"open https://example.com idle", "show idle alpha=1.0"}));
}

// A tap that sends the view away while it enters: the end of the enter animation neither brings
// the view back nor reports it, and a running exit animation still counts as animating.
TEST_F(OverlayLifeCycleTest, AnEnterThatEndsAfterATapSentTheViewAwayChangesNothing) {
  struct Case {
    const char* exit;
    S afterTap;
    bool animatingWhenTheEnterEnds;
  };
  const Case cases[] = {
      {"none", S::unknown, false},
      {"fade_out", S::exit, true},
  };
  for (const Case& c : cases) {
    auto view = makeView(record(
        HotspotProperties{.enter = "fade_in", .exit = c.exit, .click = "open_url_exit", .href = "https://example.com"}));
    view->start(0);
    loop->advance(0.5);
    view->onTapAction(nullptr);
    EXPECT_EQ(view->getState(), c.afterTap) << c.exit;
    loop->advance(0.5);  // the enter animation ends
    EXPECT_EQ(view->getState(), c.afterTap) << c.exit;
    EXPECT_EQ(view->isAnimating(), c.animatingWhenTheEnterEnds) << c.exit;
    loop->advance(0.5);
    EXPECT_EQ(view->getState(), S::unknown) << c.exit;
    EXPECT_FALSE(view->isAnimating()) << c.exit;
    EXPECT_EQ(view->frame(), Rect()) << c.exit;
    EXPECT_EQ(view->alpha(), 0) << c.exit;
    EXPECT_EQ(*reports, Strings{"open https://example.com " + std::string(caseName(c.afterTap))}) << c.exit;
    reports->clear();
    view->removeFromSuperview();
  }
}

TEST_F(OverlayLifeCycleTest, TapWhileExitingIsRefusedAndTheExitEndsHidden) {
  auto view = makeView(record(HotspotProperties{.exit = "fade_out", .href = "https://example.com"}));
  view->start(0);
  view->setState(S::exit);
  EXPECT_TRUE(view->isAnimating());
  view->onTapAction(nullptr);
  EXPECT_EQ(view->getState(), S::exit);
  loop->advance(1.0);
  EXPECT_EQ(view->getState(), S::unknown);
  EXPECT_EQ(view->frame(), Rect());
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(*reports, Strings{"show idle alpha=1.0"});
  EXPECT_EQ(log.lines().back(), "OTVOverlayView: onEnded");
}

TEST_F(OverlayLifeCycleTest, AGoneDelegateIsNotToldAndTheLifeCycleGoesOn) {
  auto view = makeView(record(HotspotProperties{.enter = "grow", .href = "https://example.com"}));
  view->start(0);
  delegate.reset();
  EXPECT_EQ(view->delegate(), nullptr);
  loop->advance(1.0);
  view->onTapAction(nullptr);
  EXPECT_EQ(view->getState(), S::idle);
  EXPECT_TRUE(reports->empty());
}

TEST_F(OverlayLifeCycleTest, ViewTakenOutOfItsContainerWhileEnteringIsNotReportedAndIsFreedOnceItsCompletionsHaveRun) {
  std::weak_ptr<OTVOverlayView> watched;
  {
    auto view = makeView(record(HotspotProperties{.enter = "slide_from_left_wobble"}));
    view->start(0);
    watched = view;
    view->removeFromSuperview();
  }
  loop->advance(0.5);
  EXPECT_FALSE(watched.expired());
  loop->advance(0.5);
  EXPECT_TRUE(reports->empty()) << "a view out of its container is not on screen, so not shown";
  EXPECT_TRUE(watched.expired());
}

TEST_F(OverlayLifeCycleTest, DelegateThatRemovesTheViewInItsReportDoesNotPullItAwayMidCall) {
  class RemovingDelegate final : public otv::OTVOverlayViewDelegate {
   public:
    void overlayDidShow(OTVOverlayView& view, const otv::OTVOverlay&) override { view.removeFromSuperview(); }
    void requiredToOpenUrl(OTVOverlayView& view, const otv::OTVOverlay&, const platform::foundation::Url&) override {
      view.removeFromSuperview();
    }
  };
  auto remover = std::make_shared<RemovingDelegate>();
  std::weak_ptr<OTVOverlayView> watched;
  {
    auto view = makeView(record(HotspotProperties{.href = "https://example.com"}));
    view->setDelegate(remover);
    view->start(0);
    watched = view;
    ASSERT_EQ(view->getState(), S::idle);
    EXPECT_EQ(view->superview(), nullptr);
    container->addSubview(view);
  }
  platform::ui::sendTap(*container, {50, 20});
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace otvtest
