#include "Platform/Net/ReachabilityStatus.h"

namespace platform::net {

std::string ReachabilityStatus::text() const {
  switch (state) {
    case State::undetermined:
      return "undetermined";
    case State::notReachable:
      return "notReachable";
    case State::reachable:
      return connection == ConnectionKind::cellular ? "reachable(cellular)" : "reachable(ethernetOrWiFi)";
  }
  return "undetermined";
}

}  // namespace platform::net
