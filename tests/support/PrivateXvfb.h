#pragma once

#include <optional>
#include <string>

typedef int GPid;

namespace otvtest {

/// A private virtual X display for one program: Xvfb picks a free display number and tells it
/// through a pipe; DISPLAY points there (and WebKit's sandbox, which cannot start as root in a
/// container, is off) before GTK starts. Test programs install XvfbTestEnvironment instead.
class PrivateXvfb {
 public:
  PrivateXvfb() = default;
  ~PrivateXvfb() { stop(); }
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  /// Starts the display; the reason when it could not.
  std::optional<std::string> start();
  /// Ends the display (nothing when none runs).
  void stop();

 private:
  GPid pid_ = 0;
};

}  // namespace otvtest
