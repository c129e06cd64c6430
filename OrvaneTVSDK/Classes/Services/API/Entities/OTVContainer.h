#pragma once

#include <cstdint>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The coordinate frame overlays are laid out in (whole numbers as the API sends them).
/// A value record.
struct OTVContainer {
  std::int64_t width = 0;
  std::int64_t height = 0;

  OTVContainer() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVContainer(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVContainer&, const OTVContainer&) = default;
};

}  // namespace otv
