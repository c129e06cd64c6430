#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "Common/RawRepresentable.h"
#include "Platform/Runtime/Error.h"

namespace otv {

/// Why a REST request was rejected.
enum class OTVNetworkingServiceError {
  /// A failed request whose response is not a 404, or that got no response.
  BadRequest,
  /// A failed request whose response has the status 404; every failed vote.
  NotFound,
};

/// Its case names, "BadRequest" and "NotFound", are also its raw values.
constexpr std::array<EnumCase<OTVNetworkingServiceError>, 2> enumCases(OTVNetworkingServiceError) {
  return {{
      {OTVNetworkingServiceError::BadRequest, "BadRequest", "BadRequest"},
      {OTVNetworkingServiceError::NotFound, "NotFound", "NotFound"},
  }};
}

/// The error as a promise's rejection value; its description is
/// "The operation couldn’t be completed. (OTVNetworkingServiceError.<case>)".
platform::runtime::Error toError(OTVNetworkingServiceError error);

}  // namespace otv

/// Hashable by case: the hash is the case's index.
template <>
struct std::hash<otv::OTVNetworkingServiceError> {
  std::size_t operator()(otv::OTVNetworkingServiceError error) const noexcept {
    return static_cast<std::size_t>(error);
  }
};
