#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/PropertyListValue.h"

namespace platform::foundation {

/// Parses a property list in XML or binary form (a leading UTF-8 byte-order mark is skipped).
/// Gives nothing for bytes that are no property list, and, when `error` is given, says why.
std::optional<PropertyListValue> parsePropertyList(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::foundation
