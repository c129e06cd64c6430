#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/PeerProcess.h"

namespace otvtest {

/// A private virtual X display for one program: Xvfb picks a free display number and tells it
/// through a pipe; DISPLAY points there (and WebKit's sandbox, which cannot start as root in a
/// container, is off) before GTK starts. Test programs install XvfbTestEnvironment instead.
class PrivateXvfb {
 public:
  /// Starts the display; the reason when this machine has no Xvfb to start. Throws
  /// std::runtime_error when Xvfb starts but does not report its display (within
  /// PeerProcess::kStartSeconds).
  std::optional<std::string> start();
  /// Ends the display (nothing when none runs).
  void stop() { xvfb_.reset(); }

 private:
  std::unique_ptr<PeerProcess> xvfb_;
};

}  // namespace otvtest
