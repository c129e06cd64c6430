#pragma once

namespace otv {

class OTVHeadToHeadPollOverlayOptionView;

/// What a poll option view reports to the poll view that shows it, on the main thread.
class OTVHeadToHeadPollOverlayOptionViewDelegate {
 public:
  virtual ~OTVHeadToHeadPollOverlayOptionViewDelegate() = default;

  /// The vote button of `option` was touched (once per touch).
  virtual void optionDidVote(OTVHeadToHeadPollOverlayOptionView& option) = 0;
  /// The reveal of `option` reached its last stage: the "OR" badge between the options may show.
  virtual void showOR(OTVHeadToHeadPollOverlayOptionView& option) = 0;
};

}  // namespace otv
