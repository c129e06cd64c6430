#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimationHooks.h"
#include "unit/platform/ui/GeometryPrinters.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

class ViewTreeTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
};

// A view that builds its subviews in its constructor, as most SDK views do.
class Panel : public View {
 public:
  explicit Panel(const Rect& frame) : View(frame) {
    child = std::make_shared<View>(Rect(1, 2, 3, 4));
    addSubview(child);
  }
  std::shared_ptr<View> child;
};

}  // namespace

TEST_F(ViewTreeTest, GeometryKeepsFrameBoundsAndCentreConsistent) {
  auto view = std::make_shared<View>(Rect(10, 20, 100, 50));
  EXPECT_EQ(view->bounds(), Rect(0, 0, 100, 50));
  EXPECT_EQ(view->center(), (Point{60, 45}));

  view->setCenter(Point{0, 0});
  EXPECT_EQ(view->frame(), Rect(-50, -25, 100, 50));

  view->setBounds(Rect(5, 5, 20, 10));  // keeps the centre, takes the size and the origin
  EXPECT_EQ(view->frame(), Rect(-10, -5, 20, 10));
  EXPECT_EQ(view->bounds(), Rect(5, 5, 20, 10));

  view->setAlpha(1.7);  // stored as given
  EXPECT_EQ(view->alpha(), 1.7);
  view->setAlpha(-0.3);
  EXPECT_EQ(view->alpha(), -0.3);
}

TEST_F(ViewTreeTest, SubviewOrderAddInsertAndMove) {
  auto root = std::make_shared<View>();
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  auto c = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, a);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));

  root->addSubview(c);  // re-adding brings it to the front
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));

  auto other = std::make_shared<View>();
  other->addSubview(a);  // moving takes it from its old superview
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, c}));
  EXPECT_EQ(a->superview(), other);

  root->insertSubview(a, std::make_shared<View>());  // not a sibling: goes on top
  EXPECT_EQ(root->subviews().back(), a);
  EXPECT_TRUE(other->subviews().empty());
}

// Taking a subview out leaves no search and no shift behind (the list is put in order when next
// read): whatever mix of adds, inserts, moves and removals comes, read or unread in between, the
// subviews are those of a plain list that does each change at once, in the same order.
TEST_F(ViewTreeTest, SubviewsStayInOrderThroughAnyMixOfChanges) {
  using Views = std::vector<std::shared_ptr<View>>;
  auto root = std::make_shared<View>();
  auto other = std::make_shared<View>();
  Views pool;
  for (int i = 0; i < 40; ++i) pool.push_back(std::make_shared<View>());
  Views model;
  Views otherModel;
  auto erase = [](Views& list, const std::shared_ptr<View>& view) { std::erase(list, view); };
  unsigned state = 12345;
  auto next = [&state](unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int step = 0; step < 5000; ++step) {
    const auto& view = pool[next(static_cast<unsigned>(pool.size()))];
    const auto& sibling = pool[next(static_cast<unsigned>(pool.size()))];
    switch (next(6)) {
      case 0:
      case 1:
        erase(model, view);
        erase(otherModel, view);
        root->addSubview(view);
        model.push_back(view);
        break;
      case 2: {
        erase(model, view);
        erase(otherModel, view);
        root->insertSubview(view, sibling);
        const auto below = std::find(model.begin(), model.end(), sibling);
        model.insert(below, view);
        break;
      }
      case 3:
        erase(model, view);
        erase(otherModel, view);
        other->addSubview(view);
        otherModel.push_back(view);
        break;
      default:
        erase(model, view);
        erase(otherModel, view);
        view->removeFromSuperview();
        break;
    }
    if (next(4) == 0) {
      ASSERT_EQ(root->subviews(), model) << "step " << step;
      ASSERT_EQ(other->subviews(), otherModel) << "step " << step;
    }
  }
  EXPECT_EQ(root->subviews(), model);
  EXPECT_EQ(other->subviews(), otherModel);
  for (const auto& view : model) EXPECT_EQ(view->superview(), root);
  for (const auto& view : otherModel) EXPECT_EQ(view->superview(), other);
}

// Subviews added and taken out over and over, the list never read, do not make it grow.
TEST_F(ViewTreeTest, UnreadRemovalsDoNotGrowTheSubviewList) {
  auto root = std::make_shared<View>();
  auto kept = std::make_shared<View>();
  root->addSubview(kept);
  std::weak_ptr<View> last;
  for (int i = 0; i < 100000; ++i) {
    auto view = std::make_shared<View>();
    last = view;
    root->addSubview(view);
    view->removeFromSuperview();
  }
  EXPECT_TRUE(last.expired()) << "a view taken out is freed at once";
  EXPECT_LE(root->subviews().capacity(), 64u);
  EXPECT_EQ(root->subviews(), std::vector<std::shared_ptr<View>>{kept});
}

TEST_F(ViewTreeTest, SuperviewOwnsSubviewsAndTheBackLinkDoesNot) {
  auto root = std::make_shared<View>();
  std::weak_ptr<View> weakChild;
  {
    auto child = std::make_shared<View>();
    weakChild = child;
    root->addSubview(child);
  }
  ASSERT_FALSE(weakChild.expired());
  EXPECT_EQ(weakChild.lock()->superview(), root);

  weakChild.lock()->removeFromSuperview();
  EXPECT_TRUE(weakChild.expired());
  EXPECT_TRUE(root->subviews().empty());

  auto kept = std::make_shared<View>();
  root->addSubview(kept);
  std::weak_ptr<View> weakRoot = root;
  root.reset();
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_EQ(kept->superview(), nullptr);
  kept->removeFromSuperview();  // nothing to do
}

TEST_F(ViewTreeTest, SubviewsAddedInAConstructorKnowTheirSuperview) {
  auto panel = std::make_shared<Panel>(Rect(0, 0, 10, 10));
  EXPECT_EQ(panel->child->superview(), panel);
  EXPECT_EQ(std::dynamic_pointer_cast<Panel>(panel->child->superview()), panel);
  EXPECT_EQ(std::dynamic_pointer_cast<Panel>(panel->child), nullptr);
}

TEST_F(ViewTreeTest, RefusesCyclesWithAConsoleLine) {
  LogCapture log;
  auto root = std::make_shared<View>();
  auto child = std::make_shared<View>();
  root->addSubview(child);
  child->addSubview(root);
  child->addSubview(child);
  child->addSubview(nullptr);
  child->insertSubview(root, nullptr);
  EXPECT_TRUE(child->subviews().empty());
  EXPECT_EQ(root->superview(), nullptr);
  EXPECT_FALSE(log.lines().empty());
  EXPECT_TRUE(child->isDescendant(*root));
  EXPECT_FALSE(root->isDescendant(*child));
}

TEST_F(ViewTreeTest, ConvertsPointsThroughFramesAndBoundsOrigins) {
  auto root = std::make_shared<View>(Rect(0, 0, 400, 400));
  auto a = std::make_shared<View>(Rect(10, 20, 200, 200));
  auto b = std::make_shared<View>(Rect(30, 40, 50, 50));
  auto c = std::make_shared<View>(Rect(100, 100, 10, 10));
  root->addSubview(a);
  a->addSubview(b);
  root->addSubview(c);
  a->setBounds(Rect(5, 5, 200, 200));  // scrolls a's content by (5, 5)

  const Point inB{1, 2};
  EXPECT_EQ(b->convert(inB, root.get()), (Point{10 + 30 - 5 + 1, 20 + 40 - 5 + 2}));
  EXPECT_EQ(b->convert(inB, nullptr), b->convert(inB, root.get()));
  EXPECT_EQ(b->convert(inB, c.get()), (Point{36 - 100, 57 - 100}));
  EXPECT_EQ(c->convertFrom(inB, b.get()), b->convert(inB, c.get()));
  EXPECT_EQ(b->convertFrom(b->convert(inB, c.get()), c.get()), inB);
}

namespace {

struct RecordingHooks : ViewAnimationHooks {
  std::vector<std::string> events;
  void frameWillChange(View& view, const Rect& from) override {
    // The model still holds the old value when the hook runs.
    events.push_back(view.frame() == from ? "frame" : "frame-after-change");
  }
  void alphaWillChange(View& view, double from) override {
    events.push_back(view.alpha() == from ? "alpha" : "alpha-after-change");
  }
  Presentation presentation(const View&) const override { return Presentation{Rect(1, 1, 1, 1), 0.25, 2, 3}; }
};

struct HooksGuard {
  explicit HooksGuard(ViewAnimationHooks* hooks) { ViewAnimationHooks::install(hooks); }
  ~HooksGuard() { ViewAnimationHooks::install(nullptr); }
};

}  // namespace

TEST_F(ViewTreeTest, SettersTellTheAnimationHooksBeforeChangingTheModel) {
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  view->setAlpha(0.5);
  EXPECT_EQ(view->presentation().frame, Rect(0, 0, 10, 10));
  EXPECT_EQ(view->presentation().alpha, 0.5);

  RecordingHooks hooks;
  HooksGuard installed(&hooks);
  view->setFrame(Rect(1, 2, 3, 4));
  view->setCenter(Point{9, 9});
  view->setBounds(Rect(0, 0, 8, 8));
  view->setAlpha(0);
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"frame", "frame", "frame", "alpha"}));
  EXPECT_EQ(view->presentation().alpha, 0.25);
  EXPECT_EQ(view->frame(), Rect(5, 5, 8, 8));
}

TEST_F(ViewTreeTest, AutoresizedSubviewsGoThroughTheHooksToo) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto stretched = std::make_shared<View>(Rect(0, 0, 100, 100));
  stretched->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  auto fixed = std::make_shared<View>(Rect(0, 0, 10, 10));
  parent->addSubview(stretched);
  parent->addSubview(fixed);

  RecordingHooks hooks;
  HooksGuard installed(&hooks);
  parent->setFrame(Rect(0, 0, 200, 100));
  // The parent, then the stretched subview; the fixed one does not change.
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"frame", "frame"}));
  EXPECT_EQ(stretched->frame(), Rect(0, 0, 200, 100));
}

}  // namespace otvtest
