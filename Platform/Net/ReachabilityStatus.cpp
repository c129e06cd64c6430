#include "Platform/Net/ReachabilityStatus.h"

namespace platform::net {

std::string ReachabilityStatus::text() const {
  std::string text(foundation::caseName(state));
  if (state == State::reachable) {
    text += "(" + std::string(foundation::caseName(connection.value_or(ConnectionKind::ethernetOrWiFi))) + ")";
  }
  return text;
}

}  // namespace platform::net
