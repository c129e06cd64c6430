#pragma once

#include <array>
#include <cstddef>

#include "Common/RawRepresentable.h"

namespace otv {

/// The kind of change the overlays feed reports.
enum class OTVDatabaseServiceOverlayOperation {
  added,    // a child appeared (also each child present when the feed starts)
  changed,  // a child's value changed
  removed,  // a child was deleted
};

/// The cases travel as no text: their names, "added", "changed", "removed", are their raw values.
constexpr std::array<EnumCase<OTVDatabaseServiceOverlayOperation>, 3> enumCases(OTVDatabaseServiceOverlayOperation) {
  return {{
      {OTVDatabaseServiceOverlayOperation::added, "added", "added"},
      {OTVDatabaseServiceOverlayOperation::changed, "changed", "changed"},
      {OTVDatabaseServiceOverlayOperation::removed, "removed", "removed"},
  }};
}

/// The case's index: added 0, changed 1, removed 2.
inline std::size_t hashValue(OTVDatabaseServiceOverlayOperation operation) { return static_cast<std::size_t>(operation); }

}  // namespace otv
