#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

namespace demo {

/// What a build of the demo tells and does beyond what the host app itself sees through the
/// SDK's installed headers and its delegate. The app defines this interface and calls it; each
/// executable links one definition of `make`:
/// - `orvanetv-demo`, the demo host app, links PublicInsight.cpp: it tells nothing more, and a
///   headless run taps only where it is told to.
/// - The end-to-end test's instrumented build of the same app sources links one from the test
///   tree, which looks inside the SDK: the first video frame, each overlay coming onto the
///   screen, moving and leaving it, what becomes of a vote, the realtime database connection lost
///   and back, every analytics event, and, headless, a viewer that taps the overlays' buttons.
///
/// Lines go out through the `Report` given to `make`, as the host app prints its own. Main thread
/// only.
class DemoInsight {
 public:
  using Report = std::function<void(const std::string& line)>;
  using Tap = std::function<void(platform::ui::Point)>;

  static std::unique_ptr<DemoInsight> make(Report report);
  virtual ~DemoInsight() = default;

  /// Before the player is made (the SDK reads its services then).
  virtual void beforePlay() = 0;
  /// Whether, given a way to tap, it acts as the viewer in a headless run without taps of its own.
  virtual bool actsAsViewer() const = 0;
  /// Watches the player's view tree `root` from now on; with `viewer`, also acts as the viewer
  /// through it. `look` does the work.
  virtual void watch(std::shared_ptr<platform::ui::View> root, std::optional<Tap> viewer) = 0;
  /// Called by the host as often as it likes, with the run's time in seconds.
  virtual void look(double now) = 0;
  /// Whether a video frame has been on screen; none when this build cannot see it (the player's
  /// `playing` stands for it then).
  virtual std::optional<bool> sawVideo() const = 0;
  /// The run is ending (its time is up, the window closed, "quit" or a signal): from now on a
  /// connection that closes is the wind-down's (a Ctrl-C in a terminal stops the backend with the
  /// app), and is not told as a loss. Called as soon as the end is known, maybe more than once.
  virtual void endBegins() = 0;
  /// After the player stopped and its last requests went out: starts sending what this build
  /// still holds.
  virtual void flush() = 0;
  /// Whether everything `flush` started sending has gone out (true when there was nothing).
  virtual bool delivered() const = 0;
  /// What to tell once the flush ended with the backend still there, if anything.
  virtual std::optional<std::string> delivery() const = 0;
};

}  // namespace demo
