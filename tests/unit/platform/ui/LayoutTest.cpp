#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/View.h"
#include "unit/platform/ui/GeometryPrinters.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

using M = AutoresizingMask;

struct AutoresizeCase {
  const char* name;
  AutoresizingMask mask;
  Rect frame;
  Size from;
  Size to;
  Rect expected;
};

const AutoresizeCase kAutoresizeCases[] = {
    {"none keeps place and size", M::none, Rect(10, 20, 30, 40), {100, 100}, {200, 150}, Rect(10, 20, 30, 40)},
    {"flexible width takes it all", M::flexibleWidth, Rect(10, 20, 30, 40), {100, 100}, {200, 150},
     Rect(10, 20, 130, 40)},
    {"flexible height takes it all", M::flexibleHeight, Rect(10, 20, 30, 40), {100, 100}, {200, 150},
     Rect(10, 20, 30, 90)},
    {"flexible left margin moves right", M::flexibleLeftMargin, Rect(10, 20, 30, 40), {100, 100}, {200, 150},
     Rect(110, 20, 30, 40)},
    {"four margins keep it centred", M::flexibleLeftMargin | M::flexibleRightMargin | M::flexibleTopMargin |
                                          M::flexibleBottomMargin,
     Rect(40, 40, 20, 20), {100, 100}, {200, 150}, Rect(90, 65, 20, 20)},
    {"width and right margin share in proportion", M::flexibleWidth | M::flexibleRightMargin, Rect(10, 0, 30, 10),
     {100, 10}, {190, 10}, Rect(10, 0, 60, 10)},
    {"three flexible parts share in proportion",
     M::flexibleLeftMargin | M::flexibleWidth | M::flexibleRightMargin, Rect(10, 0, 30, 10), {100, 10}, {200, 10},
     Rect(20, 0, 60, 10)},
    {"zero-sized flexible parts share equally", M::flexibleLeftMargin | M::flexibleRightMargin, Rect(0, 0, 100, 10),
     {100, 10}, {200, 10}, Rect(50, 0, 100, 10)},
    {"bottom bar stays at the bottom", M::flexibleTopMargin | M::flexibleWidth, Rect(0, 52, 100, 48), {100, 100},
     {300, 200}, Rect(0, 152, 300, 48)},
    {"shrinking works the same way", M::flexibleWidth | M::flexibleHeight, Rect(0, 0, 100, 100), {100, 100},
     {50, 20}, Rect(0, 0, 50, 20)},
    {"negative margins of a view larger than its superview stay centred",
     M::flexibleLeftMargin | M::flexibleRightMargin, Rect(-10, 0, 20, 0), {0, 0}, {100, 0}, Rect(40, 0, 20, 0)},
};

class LayoutTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
};

// Records each layout pass it gets, with its size at that moment.
class RecordingView : public View {
 public:
  RecordingView(const Rect& frame, std::vector<std::string>* log, std::string name)
      : View(frame), log_(log), name_(std::move(name)) {}
  void layoutSubviews() override {
    View::layoutSubviews();
    log_->push_back(name_ + " " + std::to_string(int(bounds().width())));
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace

TEST_F(LayoutTest, AutoresizingRule) {
  for (const auto& c : kAutoresizeCases) {
    SCOPED_TRACE(c.name);
    auto parent = std::make_shared<View>(Rect(Point{}, c.from));
    auto child = std::make_shared<View>(c.frame);
    parent->addSubview(child);
    child->setAutoresizingMask(c.mask);
    parent->setFrame(Rect(Point{}, c.to));
    EXPECT_NEAR(child->frame().minX(), c.expected.minX(), 1e-9);
    EXPECT_NEAR(child->frame().minY(), c.expected.minY(), 1e-9);
    EXPECT_NEAR(child->frame().width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(child->frame().height(), c.expected.height(), 1e-9);
  }
}

TEST_F(LayoutTest, OnlyChangesAfterAViewWasPlacedApply) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto child = std::make_shared<View>(Rect(0, 0, 100, 100));
  parent->addSubview(child);

  // The parent grows, then the child is placed for the new size: the layout pass must not
  // stretch it a second time.
  parent->setFrame(Rect(0, 0, 200, 200));
  child->setFrame(parent->bounds());
  child->setAutoresizingMask(M::flexibleWidth | M::flexibleHeight);
  loop->runPending();
  EXPECT_EQ(child->frame(), Rect(0, 0, 200, 200));

  // Setting a mask never moves the view, even with a resize pending.
  auto late = std::make_shared<View>(Rect(10, 10, 10, 10));
  parent->addSubview(late);
  parent->setFrame(Rect(0, 0, 300, 300));
  late->setAutoresizingMask(M::flexibleLeftMargin);
  loop->runPending();
  EXPECT_EQ(late->frame(), Rect(10, 10, 10, 10));
  EXPECT_EQ(child->frame(), Rect(0, 0, 300, 300));

  // A subview added after a resize is measured against the size it was added at.
  parent->setFrame(Rect(0, 0, 100, 100));
  auto added = std::make_shared<View>(Rect(0, 0, 50, 50));
  added->setAutoresizingMask(M::flexibleWidth);
  parent->addSubview(added);
  loop->runPending();
  EXPECT_EQ(added->frame(), Rect(0, 0, 50, 50));
}

TEST_F(LayoutTest, SeveralResizesEqualOneResize) {
  auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto child = std::make_shared<View>(Rect(10, 10, 30, 30));
  child->setAutoresizingMask(M::flexibleWidth | M::flexibleRightMargin | M::flexibleTopMargin);
  parent->addSubview(child);
  parent->setFrame(Rect(0, 0, 300, 50));
  parent->setFrame(Rect(0, 0, 200, 400));
  loop->runPending();

  auto reference = std::make_shared<View>(Rect(0, 0, 100, 100));
  auto referenceChild = std::make_shared<View>(Rect(10, 10, 30, 30));
  referenceChild->setAutoresizingMask(child->autoresizingMask());
  reference->addSubview(referenceChild);
  reference->setFrame(Rect(0, 0, 200, 400));
  loop->runPending();

  EXPECT_NEAR(child->frame().minX(), referenceChild->frame().minX(), 1e-9);
  EXPECT_NEAR(child->frame().minY(), referenceChild->frame().minY(), 1e-9);
  EXPECT_NEAR(child->frame().width(), referenceChild->frame().width(), 1e-9);
}

TEST_F(LayoutTest, PassIsCoalescedRunsLaterAndLaysOutSuperviewsFirst) {
  std::vector<std::string> log;
  auto parent = std::make_shared<RecordingView>(Rect(0, 0, 100, 100), &log, "parent");
  auto child = std::make_shared<RecordingView>(Rect(0, 0, 100, 100), &log, "child");
  child->setAutoresizingMask(M::flexibleWidth);
  parent->addSubview(child);
  loop->runPending();  // the first pass of new views
  log.clear();

  parent->setFrame(Rect(0, 0, 150, 100));
  parent->setFrame(Rect(0, 0, 200, 100));
  parent->setNeedsLayout();
  EXPECT_TRUE(log.empty());
  loop->runPending();
  // One pass; the parent first, so the child lays out at its new size.
  EXPECT_EQ(log, (std::vector<std::string>{"parent 200", "child 200"}));

  log.clear();
  parent->setFrame(Rect(50, 50, 200, 100));  // a move without a size change
  loop->runPending();
  EXPECT_TRUE(log.empty());

  child->setNeedsLayout();
  loop->runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"child 200"}));
}

TEST_F(LayoutTest, LayoutIfNeededRunsNowAndOnlyOnce) {
  std::vector<std::string> log;
  auto view = std::make_shared<RecordingView>(Rect(0, 0, 10, 10), &log, "view");
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"view 10"}));
  EXPECT_FALSE(view->needsLayout());
  view->layoutIfNeeded();
  loop->runPending();
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(LayoutTest, ViewsFreedBeforeThePassAreSkipped) {
  std::vector<std::string> log;
  auto freed = std::make_shared<RecordingView>(Rect(0, 0, 10, 10), &log, "freed");
  auto kept = std::make_shared<RecordingView>(Rect(0, 0, 20, 20), &log, "kept");
  freed->setNeedsLayout();
  kept->setNeedsLayout();
  const std::weak_ptr<View> watch = freed;
  freed.reset();
  // The queued pass does not keep the view alive, and it lays out only the view that is left.
  EXPECT_TRUE(watch.expired());
  loop->runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"kept 20"}));
}

TEST(LayoutPassLoop, ALoopDroppedWithAPassQueuedDoesNotStopLaterPasses) {
  std::vector<std::string> log;
  auto view = std::make_shared<RecordingView>(Rect(0, 0, 10, 10), &log, "view");
  {
    auto first = std::make_shared<ManualRunLoop>();
    ScopedService<RunLoop> guard{RunLoop::service(), first};
    view->setNeedsLayout();
  }
  auto second = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), second};
  view->setNeedsLayout();
  second->runPending();
  EXPECT_EQ(log, (std::vector<std::string>{"view 10"}));
}

}  // namespace otvtest
