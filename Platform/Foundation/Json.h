#pragma once

#include <nlohmann/json.hpp>

#include "Platform/Foundation/KeyOrderedObject.h"

namespace platform::foundation {

/// The JSON values the platform and the SDK read, keep and write: nlohmann's, with each object's
/// members in one array in key order (`KeyOrderedObject`) rather than a tree map. Text is read with
/// `parseJson`, which gathers an object's members before ordering them; `Json::parse` would place
/// each member as it comes, which costs time in proportion to the square of an object's members
/// when they come out of key order.
using Json = nlohmann::basic_json<KeyOrderedObject>;

}  // namespace platform::foundation
