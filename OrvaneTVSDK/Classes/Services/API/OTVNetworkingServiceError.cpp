#include "Services/API/OTVNetworkingServiceError.h"

namespace otv {

platform::runtime::Error toError(OTVNetworkingServiceError error) {
  return platform::runtime::Error(
      error, "The operation couldn’t be completed. (OTVNetworkingServiceError." + std::string(caseName(error)) + ")");
}

}  // namespace otv
