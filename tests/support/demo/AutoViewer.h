#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

namespace demo {

/// The viewer a headless run plays by itself, so that its frames tell the whole story: it opens
/// each head-to-head poll that comes to rest on screen ("VOTE NOW"), votes for the left-hand
/// side once the options are shown, and closes each banner with its close button after a few
/// seconds. Each act waits until the button is drawn and a tap at its centre would reach it (not
/// while the player's controls show over it), then is told through `report` and done as a tap
/// there through `tap`, the way a click reaches the player.
///
/// `look` is called by the host as often as it likes, with the run's time in seconds. Each
/// overlay view is acted on once per step. Main thread only.
class AutoViewer {
 public:
  using Tap = std::function<void(platform::ui::Point)>;
  using Report = std::function<void(const std::string& line)>;

  AutoViewer(std::shared_ptr<platform::ui::View> root, Tap tap, Report report);

  void look(double now);

 private:
  // One overlay view being acted on: the step it is at and since when its button has been ready.
  struct Acting {
    std::weak_ptr<platform::ui::View> view;
    int step = 0;
    double readySince = -1;
  };

  /// Whether `button` is drawn and a tap at its centre would reach it.
  bool ready(const std::shared_ptr<platform::ui::View>& button) const;
  /// Taps `button`'s centre once it has been ready `pause` seconds; true when it tapped.
  bool tapWhenReady(Acting& acting, const platform::ui::View* button, bool ready, double now, double pause,
                    const std::string& what);

  std::shared_ptr<platform::ui::View> root_;
  Tap tap_;
  Report report_;
  std::vector<Acting> acting_;
};

}  // namespace demo
