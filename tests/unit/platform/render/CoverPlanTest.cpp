#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Render/CoverPlan.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"

namespace otvtest {

using platform::render::CoverPlan;
using namespace platform::ui;

namespace {

class CoverTestPresentation final : public ViewAnimationHooks {
 public:
  CoverTestPresentation() { ViewAnimationHooks::install(this); }
  ~CoverTestPresentation() override { ViewAnimationHooks::install(nullptr); }
  void frameWillChange(View&, const Rect&) override {}
  void alphaWillChange(View&, double) override {}
  Presentation presentation(const View& view) const override {
    auto it = overrides.find(&view);
    return it != overrides.end() ? it->second : Presentation{view.frame(), view.alpha(), 1, 1};
  }
  std::map<const View*, Presentation> overrides;
};

// A 100x100 target; `under` (20, 20, 40, 40, solid grey) drawn before `over`.
struct CoverScene {
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 100, 100));
  std::shared_ptr<View> under = std::make_shared<View>(Rect(20, 20, 40, 40));
  std::shared_ptr<View> over = std::make_shared<View>(Rect(20, 20, 40, 40));
  CoverTestPresentation hooks;
  CoverScene() {
    under->setBackgroundColor(Color::gray());
    over->setBackgroundColor(Color(0.2, 0.4, 0.6));
    root->addSubview(under);
    root->addSubview(over);
  }
  CoverPlan::Sight underSight(double scale = 1) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(100 * scale), int(100 * scale));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    auto plan = CoverPlan::make(cr, *root, [](const View&, const Rect&) { return CoverPlan::Content{}; });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_TRUE(plan);
    return plan ? plan->sight(*under) : CoverPlan::Sight{};
  }
};

}  // namespace

// Whether the lower of two views is drawn, wholly or within a box, by what lies over it on screen
// now. A view hidden when it shows paints a hole; one drawn when hidden costs time only.
TEST(CoverPlanTest, AViewIsLeftOutOnlyWhereOpaqueDrawingAboveItHidesIt) {
  struct Case {
    std::string name;
    std::function<void(CoverScene&)> arrange;
    bool shows;
    bool partly;
    CoverPlan::PixelBox within;  // when partly
  };
  const std::vector<Case> cases = {
      {"an opaque view of the same frame", [](CoverScene&) {}, false, false, {}},
      {"a translucent colour", [](CoverScene& s) { s.over->setBackgroundColor(Color(0, 0, 0, 0.5)); }, true, false, {}},
      {"a translucent view", [](CoverScene& s) { s.over->setAlpha(0.5); }, true, false, {}},
      {"a view fading on screen (model opaque)",
       [](CoverScene& s) { s.hooks.overrides[s.over.get()] = Presentation{Rect(20, 20, 40, 40), 0.4, 1, 1}; }, true, false,
       {}},
      {"a view moving away on screen (model in place)",
       [](CoverScene& s) { s.hooks.overrides[s.over.get()] = Presentation{Rect(60, 20, 40, 40), 1, 1, 1}; }, true, false,
       {}},
      {"a view moving over it on screen (model away)",
       [](CoverScene& s) {
         s.over->setFrame(Rect(60, 60, 40, 40));
         s.hooks.overrides[s.over.get()] = Presentation{Rect(10, 10, 60, 60), 1, 1, 1};
       },
       false, false, {}},
      {"a view scaled down on screen",
       [](CoverScene& s) { s.hooks.overrides[s.over.get()] = Presentation{Rect(20, 20, 40, 40), 1, 0.5, 0.5}; }, true, true,
       {20, 20, 60, 60}},
      {"a hidden view", [](CoverScene& s) { s.over->setHidden(true); }, true, false, {}},
      {"a view over its left half", [](CoverScene& s) { s.over->setFrame(Rect(0, 0, 40.5, 100)); }, true, true,
       {40, 20, 60, 60}},
      {"a rounded view (its corners show what is under them)", [](CoverScene& s) { s.over->setCornerRadius(8); }, true,
       true, {20, 20, 60, 60}},
      {"a border alone", [](CoverScene& s) {
         s.over->setBackgroundColor(std::nullopt);
         s.over->setBorderWidth(20);
       },
       true, false, {}},
      {"an opaque child of a clipping view smaller than the child",
       [](CoverScene& s) {
         s.over->setBackgroundColor(std::nullopt);
         s.over->setFrame(Rect(0, 0, 40, 100));
         s.over->setClipsToBounds(true);
         auto child = std::make_shared<View>(Rect(0, 0, 100, 100));
         child->setBackgroundColor(Color::black());
         s.over->addSubview(child);
       },
       true, true, {40, 20, 60, 60}},
      {"its own superview's background (drawn under it)",
       [](CoverScene& s) {
         s.under->removeFromSuperview();
         s.under->setFrame(Rect(0, 0, 40, 40));
         s.over->addSubview(s.under);
       },
       true, false, {}},
      {"nothing, but it lies outside the target",
       [](CoverScene& s) {
         s.over->setHidden(true);
         s.under->setFrame(Rect(120, 20, 40, 40));
       },
       false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loop = std::make_shared<platform::runtime::ManualRunLoop>();
    platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
    CoverScene scene;
    c.arrange(scene);
    const CoverPlan::Sight sight = scene.underSight();
    EXPECT_EQ(sight.shows, c.shows);
    if (!c.shows) continue;
    EXPECT_EQ(sight.partly, c.partly);
    if (c.partly && sight.within) {
      EXPECT_EQ(sight.within->x0, c.within.x0);
      EXPECT_EQ(sight.within->y0, c.within.y0);
      EXPECT_EQ(sight.within->x1, c.within.x1);
      EXPECT_EQ(sight.within->y1, c.within.y1);
    }
  }
}

// At two pixels a point, a cover's fractional edge leaves the pixel it crosses to what is under it.
TEST(CoverPlanTest, ACoverCountsOnlyWholeDevicePixels) {
  auto loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> guard{platform::runtime::RunLoop::service(), loop};
  CoverScene scene;
  scene.over->setFrame(Rect(0, 0, 40.25, 100));
  const CoverPlan::Sight sight = scene.underSight(2);
  ASSERT_TRUE(sight.shows && sight.partly && sight.within);
  EXPECT_EQ(sight.within->x0, 80) << "x 80 is half covered";
  EXPECT_EQ(sight.within->x1, 120);
}

}  // namespace otvtest
