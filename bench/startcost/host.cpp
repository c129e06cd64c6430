// The start-cost benchmark's host: a program that links the SDK and nothing else of this project,
// started afresh for every run. Its first call into the SDK is what a host does before it plays:
// the entry point's player and a container view for it. Then it plays the HLS stream at argv[1]
// until its first video frame is in the container. Reports as ChildReport.h says.
#include <memory>

#include "ChildReport.h"
#include "OrvaneTV.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"

namespace {

constexpr double kFrameTimeout = 30;

bool hasVideoFrame(const platform::ui::View& view) {
  if (auto* video = dynamic_cast<const platform::render::VideoLayerView*>(&view); video && video->frameSurface())
    return true;
  for (const auto& subview : view.subviews())
    if (hasVideoFrame(*subview)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto player = otv::OrvaneTV::player();
  auto container = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 640, 360));
  player->setContainerView(container);
  startcost::reportReady();

  player->playWithStreamUrl(argv[1]);
  if (!platform::runtime::RunLoop::main().runUntil([&] { return hasVideoFrame(*container); }, kFrameTimeout))
    return 1;
  startcost::reportFrame(startcost::monotonicNanoseconds());
  player->stop();
  return 0;
}
