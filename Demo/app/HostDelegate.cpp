#include "HostDelegate.h"

#include <cstdio>

#include "Common/RawRepresentable.h"

namespace demo {

void HostDelegate::playerDidChange(otv::OTVPlayerState state) {
  sawPlaying_ = sawPlaying_ || state == otv::OTVPlayerState::playing;
  report_("state " + std::string(otv::caseName(state)));
}

void HostDelegate::playerDidPlay(float time) {
  char text[48];
  std::snprintf(text, sizeof text, "play time %.1f s", static_cast<double>(time));
  report_(text);
}

void HostDelegate::playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) {
  ++failures_;
  report_("failed " + std::string(otv::caseName(error)) + (message ? ": " + *message : ""));
}

void HostDelegate::networkReachabilityDidChange(bool isReachable) {
  report_(isReachable ? "network reachable" : "network not reachable");
}

}  // namespace demo
