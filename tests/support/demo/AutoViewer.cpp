#include "AutoViewer.h"

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "ViewSearch.h"

namespace demo {

namespace {

// How long each thing stays on screen before the viewer acts, so the frames show it: the
// collapsed poll, the revealed options, and the banner (counted from when its picture is in: on a
// loaded machine the picture can arrive seconds after the banner's close button).
constexpr double kPollPause = 1.0;
constexpr double kOptionsPause = 0.5;
constexpr double kBannerPause = 3.0;
// A button counts as ready once it is drawn this opaque and a tap at its centre would reach it
// (while the player's controls show, they take every tap).
constexpr double kReadyAlpha = 0.95;

std::string title(const otv::OTVHeadToHeadPollOverlayOptionView& option) {
  return option.titleLabel()->text().value_or("the left-hand side");
}

}  // namespace

AutoViewer::AutoViewer(std::shared_ptr<platform::ui::View> root, Tap tap, Report report)
    : root_(std::move(root)), tap_(std::move(tap)), report_(std::move(report)) {}

bool AutoViewer::ready(const std::shared_ptr<platform::ui::View>& button) const {
  return button && isDrawn(*button, kReadyAlpha) && tapAtCentreReaches(*root_, *button);
}

bool AutoViewer::tapWhenReady(Acting& acting, const platform::ui::View* button, bool isReady, double now, double pause,
                              const std::string& what) {
  if (!isReady) {
    acting.readySince = -1;
    return false;
  }
  if (acting.readySince < 0) acting.readySince = now;
  if (now - acting.readySince < pause) return false;
  const platform::ui::Rect frame = frameIn(*root_, *button);
  report_("viewer: " + what);
  tap_(platform::ui::Point{frame.midX(), frame.midY()});
  acting.readySince = -1;
  ++acting.step;
  return true;
}

void AutoViewer::look(double now) {
  using otv::OTVOverlayState;
  for (const auto& poll : findViews<otv::OTVHeadToHeadPollOverlayView>(root_)) {
    if (poll->getState() != OTVOverlayState::idle) continue;
    Acting& step = entryFor(acting_, poll);
    if (step.step == 0) {
      tapWhenReady(step, poll->voteButton().get(), ready(poll->voteButton()), now, kPollPause,
                   "opens the poll (taps VOTE NOW)");
    } else if (step.step == 1 && poll->option1() && !poll->isVoted()) {
      const auto& option = *poll->option1();
      tapWhenReady(step, option.voteButton().get(), ready(option.voteButton()), now, kOptionsPause,
                   "votes for " + title(option) + " (taps its VOTE)");
    }
  }
  for (const auto& banner : findViews<otv::OTVBannerOverlayView>(root_)) {
    if (banner->getState() != OTVOverlayState::idle) continue;
    Acting& step = entryFor(acting_, banner);
    if (step.step == 0) {
      tapWhenReady(step, banner->closeButton().get(), ready(banner->closeButton()) && pictureIsIn(*banner), now,
                   kBannerPause, "closes the banner (taps its close button)");
    }
  }
}

}  // namespace demo
