#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace otvtest {

class PeerProcess;

/// A rectangle of the player, in points.
struct DemoRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

/// One overlay's time on screen as the demo reported it, in seconds of the demo's run: from the
/// moment it is drawn (`on`, maybe still entering), through the end of its enter animation
/// (`shown`, the SDK's show report), to the moment it is no longer drawn (`off`). A picture that
/// lands after the enter animation puts `on` after `shown`.
struct DemoShowing {
  double on = 0;
  std::optional<double> shown;
  std::optional<double> off;
  DemoRect frame;
};

/// What the demo host app printed, read line by line: its "demo: t=<seconds> <what>" lines and,
/// when run through Demo/run-demo, the script's own "demo: ..." lines.
struct DemoRun {
  struct Frame {
    double seconds;
    std::string path;
  };
  struct Tap {
    double seconds;
    double x;
    double y;
    std::string takenBy;
  };

  double startedAt = 0;  // monotonic seconds of the demo's t=0
  double latest = 0;     // the time of the latest line
  std::vector<std::string> lines;
  std::vector<std::pair<double, std::string>> events;  // every "<what>" with its time
  std::optional<double> firstVideoFrame;
  std::map<std::string, std::vector<DemoShowing>> showings;
  std::map<std::string, double> shownBeforeOn;  // a show report waiting for its picture
  std::vector<Frame> frames;
  std::vector<Tap> taps;
  std::vector<std::string> analytics;
  std::vector<std::string> failures;
  std::optional<int> thumbnails;
  std::optional<int> exitStatus;

  /// Takes every line `process` prints until it exits, then its exit status; after `seconds`
  /// it is ended and its status taken.
  void readToEnd(PeerProcess& process, double seconds);
  /// Takes one line; returns the event it carried ("shown <id>", "on <id>", "moved <id>", or "").
  std::string take(const std::string& line);

  /// The time of the first event that starts with `prefix`, if any.
  std::optional<double> timeOf(const std::string& prefix) const;
  /// The first event that starts with `prefix`, whole, or "".
  std::string event(const std::string& prefix) const;
  /// Every line, one after the other, for failure messages.
  std::string transcript() const;
};

/// The environment entries for a run of the demo host app itself (orvanetv-demo, which the tests
/// run beside its instrumented build): as a host, it carries none of the test programs' sanitizer
/// settings, so under AddressSanitizer its leak scan is left out (the instrumented build of the
/// same sources keeps it).
std::vector<std::string> hostAppEnvironment();

}  // namespace otvtest
