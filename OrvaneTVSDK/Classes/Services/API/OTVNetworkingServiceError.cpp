#include "Services/API/OTVNetworkingServiceError.h"

namespace otv {

std::string caseName(OTVNetworkingServiceError error) {
  return error == OTVNetworkingServiceError::NotFound ? "NotFound" : "BadRequest";
}

platform::runtime::Error toError(OTVNetworkingServiceError error) {
  return platform::runtime::Error(
      error, "The operation couldn’t be completed. (OTVNetworkingServiceError." + caseName(error) + ")");
}

}  // namespace otv
