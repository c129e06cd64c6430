#include "support/PrivateXvfb.h"

#include <glib.h>

#include <stdexcept>
#include <vector>

namespace otvtest {

std::optional<std::string> PrivateXvfb::start() {
  g_setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", TRUE);
  PeerProcess::Options quiet;
  quiet.showErrors = false;
  try {
    xvfb_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, quiet);
  } catch (const std::runtime_error& error) {
    return std::string("cannot start Xvfb: ") + error.what();
  }
  // Xvfb that starts but does not report is a failure (it throws), not a machine without a display.
  const int display = xvfb_->awaitNumberAfter("");
  g_setenv("DISPLAY", (":" + std::to_string(display)).c_str(), TRUE);
  return std::nullopt;
}

}  // namespace otvtest
