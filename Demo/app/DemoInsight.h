#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

namespace demo {

/// What the demo tells and does beyond what a host app sees through the SDK's installed headers:
/// whether the backend the host settings name answers, the first video frame, each overlay
/// coming onto the screen, moving and leaving it, what becomes of a vote, the realtime database
/// connection lost and back, every analytics event, and, headless, a viewer that taps the
/// overlays' buttons by itself. All of it looks inside the SDK (its configuration, its overlay
/// views, its database and analytics clients), which a host app neither can nor needs to do: it
/// belongs to the test harness (tests/support/demo), which the demo links so that a run can be
/// followed line by line and checked end to end. The demo app itself uses the installed headers
/// alone.
///
/// Lines go out through the `Report` given to `make`, as the host app prints its own. Main thread
/// only.
class DemoInsight {
 public:
  using Report = std::function<void(const std::string& line)>;
  using Tap = std::function<void(platform::ui::Point)>;

  static std::unique_ptr<DemoInsight> make(Report report);
  virtual ~DemoInsight() = default;

  /// Before the player is made: every analytics event the SDK records is told, then uploaded
  /// to the collector the host settings name, as without the demo.
  virtual void tellAnalytics() = 0;
  /// The REST API's address the host settings name.
  virtual std::string apiAddress() const = 0;
  /// Why the backend cannot be used, in words a person can act on; none when the REST API and
  /// the realtime database both accept a connection within a couple of seconds.
  virtual std::optional<std::string> backendProblem() const = 0;
  /// Watches the player's view tree `root` from now on; with `viewer`, also acts as the viewer
  /// through it (opens each poll, votes, closes each banner). `look` does the work.
  virtual void watch(std::shared_ptr<platform::ui::View> root, std::optional<Tap> viewer) = 0;
  /// Called by the host as often as it likes, with the run's time in seconds.
  virtual void look(double now) = 0;
  /// Whether a video frame has been on screen.
  virtual bool sawVideo() const = 0;
  /// After the player stopped: runs the main loop until the presence removal and the last
  /// analytics have gone out (at most about 6 s), and tells how that went. A backend that has
  /// stopped, or stops meanwhile, is not waited for (Ctrl-C in a terminal interrupts the backend
  /// together with the app): it returns within a fraction of a second of that.
  virtual void windDown() = 0;
};

}  // namespace demo
