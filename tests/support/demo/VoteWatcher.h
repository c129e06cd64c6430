#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace otv {
class OTVHeadToHeadPollOverlayView;
}

namespace demo {

/// Tells what becomes of a vote in a head-to-head poll on screen, one line each: "vote sent for
/// <side> in <overlay id>" once the poll has sent it, then "vote counted by the backend: <left>
/// <n>% · <right> <m>%" once the poll shows the results the backend answered with, or "vote not
/// counted: ..." once it shows its error line instead.
///
/// `look` is called by the host as often as it likes. Main thread only.
class VoteWatcher {
 public:
  using Report = std::function<void(const std::string& line)>;

  VoteWatcher(std::shared_ptr<platform::ui::View> root, Report report);

  void look();

 private:
  struct Poll {
    std::weak_ptr<otv::OTVHeadToHeadPollOverlayView> view;
    bool toldSent = false;
    bool toldOutcome = false;
  };

  std::shared_ptr<platform::ui::View> root_;
  Report report_;
  std::vector<Poll> polls_;
};

}  // namespace demo
