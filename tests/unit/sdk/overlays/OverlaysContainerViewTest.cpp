#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerViewDelegate.h"
#include "support/TestEnvironment.h"

namespace otvtest {
namespace {

using otv::OTVOverlaysContainerView;
using platform::ui::Rect;

// Notes each layout report with the size the container's flexible subview had by then.
class LayoutRecorder final : public otv::OTVOverlaysContainerViewDelegate {
 public:
  explicit LayoutRecorder(std::shared_ptr<platform::ui::View> watched) : watched_(std::move(watched)) {}
  void layoutDidChange() override { widths.push_back(watched_->frame().width()); }
  std::vector<double> widths;

 private:
  std::shared_ptr<platform::ui::View> watched_;
};

class OverlaysContainerViewTest : public testing::Test {
 protected:
  TestEnvironment env;
  platform::runtime::ManualRunLoop& loop = env.loop();
  std::shared_ptr<OTVOverlaysContainerView> container =
      std::make_shared<OTVOverlaysContainerView>(Rect(0, 0, 400, 200));
  std::shared_ptr<platform::ui::View> flexible = std::make_shared<platform::ui::View>(Rect(0, 0, 400, 200));

  void SetUp() override {
    flexible->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
    container->addSubview(flexible);
    loop.runPending();
  }
};

TEST_F(OverlaysContainerViewTest, StartsWithoutADelegateOrBackground) {
  auto fresh = std::make_shared<OTVOverlaysContainerView>(Rect(1, 2, 3, 4));
  EXPECT_EQ(fresh->delegate(), nullptr);
  EXPECT_FALSE(fresh->backgroundColor());
  EXPECT_EQ(fresh->frame(), Rect(1, 2, 3, 4));
}

TEST_F(OverlaysContainerViewTest, TellsItsDelegateOncePerLayoutPassAfterThePlatformLayout) {
  auto recorder = std::make_shared<LayoutRecorder>(flexible);
  container->setDelegate(recorder);
  container->setFrame(Rect(0, 0, 640, 360));
  loop.runPending();
  EXPECT_EQ(recorder->widths, std::vector<double>{640});
  container->setNeedsLayout();
  container->setNeedsLayout();
  loop.runPending();
  EXPECT_EQ(recorder->widths, (std::vector<double>{640, 640}));
}

TEST_F(OverlaysContainerViewTest, WithoutADelegateOrWithAGoneOneOnlyThePlatformLayoutRuns) {
  container->setFrame(Rect(0, 0, 500, 200));
  loop.runPending();
  EXPECT_EQ(flexible->frame().width(), 500);

  auto recorder = std::make_shared<LayoutRecorder>(flexible);
  container->setDelegate(recorder);
  std::weak_ptr<LayoutRecorder> watched = recorder;
  recorder.reset();
  // The container does not keep its delegate alive.
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(container->delegate(), nullptr);
  container->setFrame(Rect(0, 0, 300, 200));
  loop.runPending();
  EXPECT_EQ(flexible->frame().width(), 300);
}

}  // namespace
}  // namespace otvtest
