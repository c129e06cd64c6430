#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/OverlayEngine/Overlays/Base/OTVOverlayBehaviour.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlay;
using otv::OTVOverlayBehaviour;
using otv::OTVOverlayDataHotspot;
using otv::OTVOverlayView;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using B = OTVOverlayBehaviour;
using Strings = std::vector<std::string>;

std::shared_ptr<OTVOverlayView> viewOf(const OTVOverlay& overlay) {
  return std::make_shared<OTVOverlayView>(overlay, otv::OTVContainer());
}

/// A record whose hotspot list holds `count` hotspots (the n-th at position n, n), with `index`
/// as its default index when given.
OTVOverlay withHotspots(int count, std::optional<std::int64_t> index) {
  OTVOverlay overlay = record(HotspotProperties{});
  std::vector<OTVOverlayDataHotspot> spots;
  for (int n = 0; n < count; ++n) spots.push_back(hotspot({double(n), double(n)}, {10, 10}));
  overlay.data->hotspots = spots;
  if (index) overlay.data->hotspotIndex = *index;
  return overlay;
}

using OverlayGeometryTest = OverlayFixture;

TEST_F(OverlayGeometryTest, DefaultHotspotIsTheOneAtTheIndexOrNoneWithALine) {
  struct Case {
    const char* name;
    OTVOverlay overlay;
    std::optional<double> position;  // the found hotspot's x
    const char* line;
  };
  OTVOverlay noData = record(HotspotProperties{});
  noData.data.reset();
  OTVOverlay noList = record(HotspotProperties{});
  noList.data->hotspots.reset();
  const Case cases[] = {
      {"no data", noData, std::nullopt, "OTVOverlayView: data in nil"},
      {"no hotspot list", noList, std::nullopt, "OTVOverlayView: hotspots in nil"},
      {"empty list", withHotspots(0, 0), std::nullopt, "OTVOverlayView: hotspot does not exists at default index"},
      {"index = count", withHotspots(3, 3), std::nullopt, "OTVOverlayView: hotspot does not exists at default index"},
      {"index -1", withHotspots(3, -1), std::nullopt, "OTVOverlayView: hotspot does not exists at default index"},
      {"index = count - 1", withHotspots(3, 2), 2.0, nullptr},
      {"no index", withHotspots(3, std::nullopt), 0.0, nullptr},
  };
  for (const Case& c : cases) {
    auto view = viewOf(c.overlay);
    log.clear();
    const auto found = view->getDefaultHotspot();
    EXPECT_EQ(found ? std::optional<double>(found->position.x) : std::nullopt, c.position) << c.name;
    EXPECT_EQ(log.lines(), c.line ? Strings{c.line} : Strings{}) << c.name;
    // Looked up afresh: a second failing call logs again.
    view->getDefaultHotspot();
    EXPECT_EQ(log.lines().size(), c.line ? 2u : 0u) << c.name;
  }
}

TEST_F(OverlayGeometryTest, SetupTakesBehavioursLinkAndOpacityFromTheHotspot) {
  auto view = viewOf(record(HotspotProperties{}));
  view->setup(hotspot({0, 0}, {1, 1},
                      HotspotProperties{.enter = "slide_from_top", .exit = "zoom_out_left", .click = "open_url_exit",
                                        .href = "https://example.com/x?y=1", .opacity = 45}));
  EXPECT_EQ(view->behaviourOnEnter(), B::slideFromTop);
  EXPECT_EQ(view->behaviourOnExit(), B::zoomOutLeft);
  EXPECT_EQ(view->behaviourOnClick(), B::openUrlAndExit);
  ASSERT_TRUE(view->targetUrl());
  EXPECT_EQ(view->targetUrl()->toString(), "https://example.com/x?y=1");
  EXPECT_EQ(view->opacity(), 0.45);
  // Neither the frame nor the alpha changes.
  EXPECT_EQ(view->frame(), Rect());
  EXPECT_EQ(view->alpha(), 0);

  // A hotspot without properties replaces everything: none three times, no link, opacity 0.
  view->setup(hotspot({0, 0}, {1, 1}, std::nullopt));
  EXPECT_EQ(view->behaviourOnEnter(), B::none);
  EXPECT_EQ(view->behaviourOnExit(), B::none);
  EXPECT_EQ(view->behaviourOnClick(), B::none);
  EXPECT_FALSE(view->targetUrl());
  EXPECT_EQ(view->opacity(), 0.0);
}

TEST_F(OverlayGeometryTest, OpacityIsThePercentAsAFractionUnclamped) {
  auto view = viewOf(record(HotspotProperties{}));
  const std::pair<std::int64_t, double> cases[] = {{100, 1.0}, {50, 0.5}, {150, 1.5}, {-20, -0.2}, {0, 0.0}, {7, 0.07}};
  for (auto [percent, fraction] : cases) {
    EXPECT_DOUBLE_EQ(view->getOpacity(hotspot({0, 0}, {1, 1}, HotspotProperties{.opacity = percent})), fraction)
        << percent;
  }
  EXPECT_EQ(view->getOpacity(hotspot({0, 0}, {1, 1}, std::nullopt)), 0.0);
}

TEST_F(OverlayGeometryTest, BehaviourNamesMatchExactly) {
  auto view = viewOf(record(HotspotProperties{}));
  for (B behaviour : otv::OTVOverlayBehaviourAllBehaviours()) {
    EXPECT_EQ(view->getBehaviour(std::string(rawValue(behaviour))), behaviour) << rawValue(behaviour);
  }
  const std::pair<std::optional<std::string>, B> cases[] = {
      {"fade_in", B::fadeIn},
      {"Fade_In", B::none},
      {" fade_in", B::none},
      {"fade_in ", B::none},
      {"", B::none},
      {std::nullopt, B::none},
      {"open_url_exit", B::openUrlAndExit},
      {"open_url_and_exit", B::none},
      {"OPEN_URL", B::none},
      {"specific-animation-h2h_enter_default", B::specificAnimationH2HEnterDefault},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(view->getBehaviour(text), expected) << text.value_or("(absent)");
  EXPECT_EQ(otv::OTVOverlayBehaviourAllBehaviours().size(), 25u);
  EXPECT_EQ(otv::OTVOverlayBehaviourAllBehaviours().back(), B::zoomOutLeft);
}

TEST_F(OverlayGeometryTest, TargetUrlIsTheHrefParsedUnchanged) {
  auto view = viewOf(record(HotspotProperties{}));
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"https://example.com/p?q=1#f", "https://example.com/p?q=1#f"},
      {"example.com/relative", "example.com/relative"},
      {" https://example.com", std::nullopt},
      {"https://example.com/a b", std::nullopt},
  };
  for (const auto& [href, expected] : cases) {
    const auto url = view->getTargetUrl(hotspot({0, 0}, {1, 1}, HotspotProperties{.href = href}));
    EXPECT_EQ(url ? std::optional<std::string>(url->toString()) : std::nullopt, expected) << href.value_or("(absent)");
  }
}

// The frame in percent of the bounds' size, computed as (dimension / 100) x percent, unclamped.
TEST_F(OverlayGeometryTest, UpdateRectPlacesTheFrameInPercentOfTheBounds) {
  struct Case {
    const char* name;
    Rect bounds;
    Point position;
    Size size;
    Rect frame;
    const char* line;
  };
  const Case cases[] = {
      {"plain", {0, 0, 400, 200}, {10, 20}, {50, 25}, {40, 40, 200, 50}, "x=40.0, y=40.0, w=200.0, h=50.0"},
      {"origin ignored", {30, 30, 400, 200}, {10, 20}, {50, 25}, {40, 40, 200, 50}, "x=40.0, y=40.0, w=200.0, h=50.0"},
      {"odd size", {0, 0, 333, 177}, {33, 17}, {50, 50}, {109.89, 30.09, 166.5, 88.5},
       "x=109.89, y=30.09, w=166.5, h=88.5"},
      {"one point wide", {0, 0, 1, 0.5}, {33, 7}, {100, 100}, {0.33, 0.035, 1, 0.5}, "x=0.33, y=0.035, w=1.0, h=0.5"},
      {"zero bounds", {0, 0, 0, 0}, {10, 20}, {50, 25}, {0, 0, 0, 0}, "x=0.0, y=0.0, w=0.0, h=0.0"},
      {"beyond the container", {0, 0, 400, 200}, {90, 80}, {250, 250}, {360, 160, 1000, 500},
       "x=360.0, y=160.0, w=1000.0, h=500.0"},
      {"zero size", {0, 0, 400, 200}, {50, 50}, {0, 0}, {200, 100, 0, 0}, "x=200.0, y=100.0, w=0.0, h=0.0"},
      {"negative and huge", {0, 0, 400, 200}, {-15, 0}, {1000, 1}, {-60, 0, 4000, 2}, "x=-60.0, y=0.0, w=4000.0, h=2.0"},
  };
  for (const Case& c : cases) {
    auto view = viewOf(record(hotspot(c.position, c.size)));
    log.clear();
    view->updateRect(c.bounds);
    const Rect frame = view->frame();
    EXPECT_DOUBLE_EQ(frame.minX(), c.frame.minX()) << c.name;
    EXPECT_DOUBLE_EQ(frame.minY(), c.frame.minY()) << c.name;
    EXPECT_DOUBLE_EQ(frame.width(), c.frame.width()) << c.name;
    EXPECT_DOUBLE_EQ(frame.height(), c.frame.height()) << c.name;
    EXPECT_EQ(log.lines(), Strings{std::string("OTVOverlayView: updateRect, ") + c.line}) << c.name;
  }
}

TEST_F(OverlayGeometryTest, UpdateRectLeavesTheFrameWhileAnimatingOrWithoutAHotspot) {
  auto view = makeView(record(HotspotProperties{.enter = "fade_in"}));
  view->start(0);
  ASSERT_TRUE(view->isAnimating());
  EXPECT_FALSE(view->canUpdateRect());
  log.clear();
  view->updateRect(Rect(0, 0, 800, 800));
  EXPECT_EQ(view->frame(), Rect(40, 10, 100, 50));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayView: updateRect, animating -> do nothing"});
  loop->advance(1.0);
  EXPECT_TRUE(view->canUpdateRect());
  // Nothing re-frames the view when the animation ends; the next call does.
  EXPECT_EQ(view->frame(), Rect(40, 10, 100, 50));
  view->updateRect(Rect(0, 0, 800, 800));
  EXPECT_EQ(view->frame(), Rect(80, 40, 200, 200));

  OTVOverlay overlay = record(HotspotProperties{});
  overlay.data->hotspotIndex = 5;
  auto lost = viewOf(overlay);
  lost->setFrame(Rect(1, 2, 3, 4));
  log.clear();
  lost->updateRect(Rect(0, 0, 400, 200));
  EXPECT_EQ(lost->frame(), Rect(1, 2, 3, 4));
  EXPECT_EQ(log.lines(), Strings{"OTVOverlayView: hotspot does not exists at default index"});
}

}  // namespace
}  // namespace otvtest
