#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/SendTap.h"
#include "Platform/UI/TapGestureRecognizer.h"
#include "Platform/UI/View.h"
#include "unit/ui/GeometryPrinters.h"

using namespace platform::ui;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

// Answers hit tests through its subviews alone, so a subview outside its bounds still takes
// touches and its own area lets touches through.
class SubviewsOnlyView : public View {
 public:
  using View::View;
  std::shared_ptr<View> hitTest(Point point) override {
    if (clipsToBounds() || isHidden() || alpha() <= 0) return nullptr;
    const auto subviews = this->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
      if (auto hit = (*it)->hitTest((*it)->convertFrom(point, this))) return hit;
    }
    return nullptr;
  }
};

// A scene of named views:
//   root (0,0,300,300)
//     a (10,10,100,100)           a1 (20,20,30,30) inside a; a2 (90,90,40,40) sticks out of a
//     b (50,50,100,100)           above a where they overlap
//     hidden (200,0,50,50)        hidden
//     faint (200,50,50,50)        alpha 0.005
//     visible (200,100,50,50)     alpha 0.01
//     off (200,150,50,50)         interaction off; its child on (0,0,50,50) is unreachable
//     button (0,200,100,50)       a Control; label (0,200,50,50) above it with interaction off;
//                                 icon (60,0,20,20) inside the button with interaction on
//     banner (150,250,50,50)      SubviewsOnlyView; close (-20,-20,20,20) outside it, fill (0,0,50,50)
class TouchTest : public testing::Test {
 protected:
  void SetUp() override {
    root = make("root", std::make_shared<View>(Rect(0, 0, 300, 300)), nullptr);
    make("a", std::make_shared<View>(Rect(10, 10, 100, 100)), root);
    make("a1", std::make_shared<View>(Rect(20, 20, 30, 30)), views["a"]);
    make("a2", std::make_shared<View>(Rect(90, 90, 40, 40)), views["a"]);
    make("b", std::make_shared<View>(Rect(50, 50, 100, 100)), root);
    make("hidden", std::make_shared<View>(Rect(200, 0, 50, 50)), root)->setHidden(true);
    make("faint", std::make_shared<View>(Rect(200, 50, 50, 50)), root)->setAlpha(0.005);
    make("visible", std::make_shared<View>(Rect(200, 100, 50, 50)), root)->setAlpha(0.01);
    make("off", std::make_shared<View>(Rect(200, 150, 50, 50)), root)->setUserInteractionEnabled(false);
    make("offChild", std::make_shared<View>(Rect(0, 0, 50, 50)), views["off"]);
    button = std::make_shared<Control>(Rect(0, 200, 100, 50));
    make("button", button, root);
    make("icon", std::make_shared<View>(Rect(60, 0, 20, 20)), button);
    make("label", std::make_shared<View>(Rect(0, 200, 50, 50)), root)->setUserInteractionEnabled(false);
    make("banner", std::make_shared<SubviewsOnlyView>(Rect(150, 250, 50, 50)), root);
    make("fill", std::make_shared<View>(Rect(0, 0, 50, 50)), views["banner"]);
    make("close", std::make_shared<View>(Rect(-20, -20, 20, 20)), views["banner"]);
  }

  std::shared_ptr<View> make(const std::string& name, std::shared_ptr<View> view, const std::shared_ptr<View>& parent) {
    views[name] = view;
    names[view.get()] = name;
    if (parent) parent->addSubview(view);
    return view;
  }

  std::string nameOf(const std::shared_ptr<View>& view) const {
    return view ? names.at(view.get()) : std::string("none");
  }

  void recognize(const std::string& name) {
    views[name]->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [this, name](TapGestureRecognizer&) { events.push_back("tap " + name); }));
  }

  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::shared_ptr<View> root;
  std::shared_ptr<Control> button;
  std::map<std::string, std::shared_ptr<View>> views;
  std::map<const View*, std::string> names;
  std::vector<std::string> events;
};

struct HitCase {
  Point point;
  const char* expected;
};

}  // namespace

TEST_F(TouchTest, HitTestFindsTheFrontMostDeepestViewThatTakesTouches) {
  const HitCase cases[] = {
      {{35, 35}, "a1"},          // inside a1, not covered by b
      {{15, 15}, "a"},           // a outside its child
      {{60, 60}, "b"},           // b lies above a
      {{105, 105}, "b"},         // a2's area inside a, but b covers it
      {{140, 60}, "b"},          // right of a, inside b
      {{10, 10}, "a"},           // top-left edge belongs to the view
      {{9.99, 10}, "root"},      // just outside a
      {{155, 155}, "root"},      // right/bottom edge of b belongs to the next view
      {{225, 25}, "root"},       // hidden views take nothing
      {{225, 75}, "root"},       // alpha below 0.01 takes nothing
      {{225, 125}, "visible"},   // alpha 0.01 does
      {{225, 175}, "root"},      // interaction off hides the whole subtree
      {{25, 225}, "button"},     // a label with interaction off lets the tap through
      {{65, 205}, "icon"},       // a subview of the button
      {{140, 240}, "close"},     // outside the banner, inside its close subview
      {{175, 275}, "fill"},      // the banner's own area
      {{-1, 5}, "none"},         // outside the root
      {{300, 5}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "point " << c.point.x << "," << c.point.y);
    EXPECT_EQ(nameOf(root->hitTest(c.point)), c.expected);
  }

  views["banner"]->setAlpha(0);
  EXPECT_EQ(nameOf(root->hitTest({175, 275})), "root");
  views["faint"]->setAlpha(1);  // model values count at once
  EXPECT_EQ(nameOf(root->hitTest({225, 75})), "faint");
}

TEST_F(TouchTest, TapGoesToTheDeepestRecogniserOrControlOnTheHitChain) {
  recognize("root");
  recognize("a");
  button->addTouchUpInside([this] { events.push_back("button"); });

  struct TapCase {
    Point point;
    const char* takenBy;
    std::vector<std::string> events;
  };
  const TapCase cases[] = {
      {{35, 35}, "a", {"tap a"}},                // a1 has none: its ancestor a takes it, root stays silent
      {{60, 60}, "root", {"tap root"}},          // b has none
      {{25, 225}, "button", {"button"}},         // through the label, the control beats root's recogniser
      {{65, 205}, "button", {"button"}},         // from a subview of the control
      {{225, 175}, "root", {"tap root"}},        // nothing under the point takes touches but root
      {{-5, -5}, "none", {}},                    // outside everything
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.takenBy);
    events.clear();
    EXPECT_EQ(nameOf(sendTap(*root, c.point)), c.takenBy);
    EXPECT_EQ(events, c.events);
  }

  recognize("icon");  // a recogniser deeper than the control wins over it
  events.clear();
  EXPECT_EQ(nameOf(sendTap(*root, {65, 205})), "icon");
  EXPECT_EQ(events, (std::vector<std::string>{"tap icon"}));
}

TEST_F(TouchTest, ViewWithSeveralRecognisersFiresItsFirstOnce) {
  recognize("b");
  recognize("b");
  views["b"]->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>([this](TapGestureRecognizer&) { events.push_back("second"); }));
  EXPECT_EQ(views["b"]->gestureRecognizers().size(), 3u);
  sendTap(*root, {60, 60});
  EXPECT_EQ(events, (std::vector<std::string>{"tap b"}));

  // A recogniser moved to another view belongs to that view only.
  auto recognizer = views["b"]->gestureRecognizers().front();
  views["a1"]->addGestureRecognizer(recognizer);
  EXPECT_EQ(recognizer->view(), views["a1"].get());
  EXPECT_EQ(views["b"]->gestureRecognizers().size(), 2u);
}

TEST_F(TouchTest, RemovedRecogniserNoLongerFiresAndOnlyItsOwnViewCanRemoveIt) {
  auto first = std::make_shared<TapGestureRecognizer>([this](TapGestureRecognizer&) { events.push_back("first"); });
  auto second = std::make_shared<TapGestureRecognizer>([this](TapGestureRecognizer&) { events.push_back("second"); });
  views["b"]->addGestureRecognizer(first);
  views["b"]->addGestureRecognizer(second);

  views["a"]->removeGestureRecognizer(first);  // not a's: left alone
  views["b"]->removeGestureRecognizer(nullptr);
  EXPECT_EQ(first->view(), views["b"].get());

  views["b"]->removeGestureRecognizer(first);
  EXPECT_EQ(first->view(), nullptr);
  EXPECT_EQ(views["b"]->gestureRecognizers().size(), 1u);
  sendTap(*root, {60, 60});
  EXPECT_EQ(events, (std::vector<std::string>{"second"}));

  views["b"]->removeGestureRecognizer(first);  // a second removal changes nothing
  views["b"]->removeGestureRecognizer(second);
  events.clear();
  EXPECT_EQ(nameOf(sendTap(*root, {60, 60})), "none");
  EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, ControlRunsEachRegistrationOncePerTap) {
  int count = 0;
  button->addTouchUpInside([&] { ++count; });
  button->addTouchUpInside([&] { count += 10; });
  sendTap(*root, {25, 225});
  EXPECT_EQ(count, 11);
}

TEST_F(TouchTest, TargetsAreNotOwnedAndActionsMayTearTheTreeDown) {
  struct BaseTarget {
    int taps = 0;
    void tapped() { ++taps; }
  };
  struct Target : BaseTarget {
    void recognized(TapGestureRecognizer* recognizer) { taps += recognizer != nullptr ? 100 : 0; }
  };
  auto target = std::make_shared<Target>();
  button->addTarget(target, &Target::tapped);
  views["b"]->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(target, &Target::recognized));
  sendTap(*root, {25, 225});
  sendTap(*root, {60, 60});
  EXPECT_EQ(target->taps, 101);

  std::weak_ptr<Target> weakTarget = target;
  target.reset();
  EXPECT_TRUE(weakTarget.expired());
  sendTap(*root, {25, 225});  // the target is gone: nothing runs

  // An action that removes its own control, and one that drops the whole scene.
  std::weak_ptr<View> weakButton = button;
  button->addTouchUpInside([self = button.get()] { self->removeFromSuperview(); });
  views["button"].reset();
  button.reset();
  sendTap(*root, {25, 225});
  EXPECT_TRUE(weakButton.expired());

  views["a"]->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](TapGestureRecognizer&) {
    views.clear();
    root->subviews().front()->removeFromSuperview();
  }));
  EXPECT_EQ(nameOf(sendTap(*root, {35, 35})), "a");
}

// Wires its button and its own recogniser to itself while it is being constructed.
class SelfWiredView : public View {
 public:
  explicit SelfWiredView(int& taps) : View(Rect(0, 0, 100, 100)), taps_(taps) {
    button_ = std::make_shared<Control>(Rect(0, 0, 50, 50));
    button_->addTarget(this, &SelfWiredView::buttonTapped);
    addSubview(button_);
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>(this, &SelfWiredView::viewTapped));
  }
  void buttonTapped() { taps_ += 1; }
  void viewTapped(TapGestureRecognizer* recognizer) { taps_ += recognizer != nullptr ? 100 : 0; }
  std::shared_ptr<Control> button_;

 private:
  int& taps_;
};

TEST_F(TouchTest, AViewCanTargetItselfFromItsConstructorWithoutBeingKeptAlive) {
  int taps = 0;
  auto view = std::make_shared<SelfWiredView>(taps);
  sendTap(*view, {10, 10});
  sendTap(*view, {80, 80});
  EXPECT_EQ(taps, 101);

  auto button = view->button_;
  auto recognizer = view->gestureRecognizers().front();
  std::weak_ptr<View> weakView = view;
  view.reset();
  EXPECT_TRUE(weakView.expired()) << "the actions do not own their target";
  button->sendTouchUpInside();
  recognizer->fire();
  EXPECT_EQ(taps, 101) << "nothing runs once the target is gone";
}
