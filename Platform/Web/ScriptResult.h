#pragma once

#include <optional>
#include <string>

#include "Platform/Runtime/Error.h"

namespace platform::web {

/// The outcome of one script evaluation: `error` when it failed; otherwise `value` holds the
/// text form of the script's value (numbers as JavaScript prints them), or nothing when the
/// value was undefined or null.
struct ScriptResult {
  std::optional<std::string> value;
  std::optional<runtime::Error> error;

  bool failed() const { return error.has_value(); }
};

}  // namespace platform::web
