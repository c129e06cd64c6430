#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Path.h"
#include "Platform/Foundation/Json.h"

namespace platform::database::tree {

/// Values as the database holds them, inside the client. Empty objects and lists do not exist
/// (they read as null) and null children are absent. Children keyed "0", "1", ... read as a list
/// when more than half of the indices up to the largest hold a value (the holes are null), however
/// the value arrived; otherwise they read as an object with those keys.
///
/// Values copy, compare and drop their children recursively: the client keeps no value nested
/// deeper than `foundation::kMaxJsonDepth` levels below the root, the keys of its path included
/// (a push that would go deeper is refused whole), and only `depth` and `at` meet deeper values.
using Json = platform::foundation::Json;

/// How deep arrays and objects nest in `value` (0 for a plain value), found
/// without recursion.
std::size_t depth(const Json& value);

/// The value at `relative` below `root`; null when there is none.
const Json& at(const Json& root, const Path& relative);
/// Drops null children and empty containers, recursively.
void normalize(Json& value);
/// Stores `value` at `relative` below `root` (null deletes), leaving `root` normalized; the value
/// it replaced there (null when there was none).
Json setAt(Json& root, const Path& relative, Json value);
/// The keys of the value's children in the service's order.
std::vector<std::string> childKeys(const Json& value);
/// One child by key (null when there is none).
const Json& child(const Json& value, const std::string& key);

/// How the children of a location differ between two values, each list in the service's order.
struct ChildChanges {
  std::vector<std::string> removed;
  std::vector<std::string> added;
  std::vector<std::string> changed;
};
ChildChanges diffChildren(const Json& before, const Json& after);

/// What writes below a value did to its children.
struct TouchedChildren {
  ChildChanges changes;
  /// The former value of each removed child, by key.
  Json removedValues = Json::object();
};
/// Stores each value at its relative path below `root` (an empty path: `root` itself), in order,
/// leaving `root` normalized. The writes that go to one child go together, and the children they
/// add to or remove from each value join or leave it in one pass, whatever their number and key
/// order: the writes cost in proportion to their number and to the values they land in, not to
/// the product.
void storeBelow(Json& root, std::vector<std::pair<Path, Json>> writes);
/// `storeBelow`, reporting the children of `root` that changed. Only the touched children are
/// compared (all of them after a write at `root` itself).
TouchedChildren setBelow(Json& root, std::vector<std::pair<Path, Json>> writes);
/// `setBelow` on the value at `at` below `root` (made an object when it is none), leaving `root`
/// normalized; how the children of the value at `at` changed.
TouchedChildren setBelowAt(Json& root, const Path& at, std::vector<std::pair<Path, Json>> writes);

}  // namespace platform::database::tree
