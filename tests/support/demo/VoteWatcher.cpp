/*
 * Each look finds every head-to-head poll in the tree and, for each one already voted, keeps an
 * entry per view. This lets the sent line and the outcome line each be reported once per poll
 * view. The outcome waits until both options show a result, or until the error line shows.
 */
#include "VoteWatcher.h"

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "ViewSearch.h"

namespace demo {

namespace {

using otv::OTVHeadToHeadPollOverlayOptionView;

std::string title(const std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>& option) {
  return option ? option->titleLabel()->text().value_or("?") : "?";
}

// The option's result as the poll shows it ("63%"), or "" before the results came.
std::string result(const std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>& option) {
  return option ? option->voteResultLabel()->text().value_or("") : "";
}

}  // namespace

VoteWatcher::VoteWatcher(std::shared_ptr<platform::ui::View> root, Report report)
    : root_(std::move(root)), report_(std::move(report)) {}

void VoteWatcher::look() {
  for (const auto& view : findViews<otv::OTVHeadToHeadPollOverlayView>(root_)) {
    if (!view->isVoted()) continue;
    // Entries are matched by view; a poll view that is gone loses its entry, so a new view for the
    // same overlay id is reported afresh.
    Poll& seen = entryFor(polls_, view);
    const std::string id = view->overlay().id.value_or("?");
    if (!seen.toldSent) {
      seen.toldSent = true;
      report_("vote sent for " + title(view->isChoosedOption1() ? view->option1() : view->option2()) + " in " + id);
    }
    // Once an outcome has been reported, the poll is not checked again.
    if (seen.toldOutcome) continue;
    const std::string left = result(view->option1());
    const std::string right = result(view->option2());
    // One result alone is not yet an outcome; both sides must show, for example 63% and 37%.
    if (!left.empty() && !right.empty()) {
      seen.toldOutcome = true;
      report_("vote counted by the backend: " + title(view->option1()) + " " + left + " \u00b7 " +
              title(view->option2()) + " " + right);
    } else if (view->errorMessageLabel() && !view->errorMessageLabel()->isHidden()) {
      seen.toldOutcome = true;
      report_("vote not counted: the poll shows its error line (the backend did not answer the vote)");
    }
  }
}

}  // namespace demo
