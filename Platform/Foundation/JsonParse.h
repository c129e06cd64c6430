#pragma once

#include <string_view>

#include "Platform/Foundation/Json.h"

namespace platform::foundation {

/// Reads `text` as one JSON value (nothing but white space around it); a discarded value
/// (`is_discarded()`) when it is not one. What `Json::parse(text, nullptr, false)` gives, in time
/// in proportion to the text whatever the order of each object's keys (a repeated key: the last
/// wins). Bounds on nesting and size are the caller's, before the text is read.
Json parseJson(std::string_view text);

}  // namespace platform::foundation
