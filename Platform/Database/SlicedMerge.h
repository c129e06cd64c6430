#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Path.h"
#include "Platform/Database/Tree.h"

namespace platform::database {

/// The children of one write from the server at one location, applied a slice at a time in the
/// service's key order (numbers first, by value, then the others): a merge as the server sent
/// it, or a whole value given as a merge (`replacement`). Each child leaves `data` once applied.
/// Kept on the heap: `order` points into `data`.
struct SlicedMerge {
  /// How the keys of `children` are read: a merge's keys are paths below `at` ("a/b"), a
  /// replacement's are single keys, whatever they hold.
  enum class Keys { paths, single };

  /// `children` must be an object.
  SlicedMerge(Path where, tree::Json&& children, Keys keys = Keys::paths);

  /// The next `most` children as sets: a path and the value to store there (null removes).
  std::vector<std::pair<Path, tree::Json*>> sets(std::size_t most);
  /// The next `count` children were applied.
  void applied(std::size_t count);
  bool done() const { return next == order.size(); }
  std::size_t size() const { return order.size(); }

  Path at;
  tree::Json data;
  Keys keys;
  std::vector<tree::Json::object_t::iterator> order;
  std::size_t next = 0;
  /// The listens whose value changed so far, and the observers that joined meanwhile.
  std::vector<std::string> changed;
  std::vector<std::pair<std::string, std::uint64_t>> primes;
};

/// A whole value written at a location as the merge that gives the same result there: each of
/// its children, and a null for each child in `held` (the children the client knows there) that
/// it lacks. Only for a value that is an object or null where neither its keys nor `held` hold a
/// number (children so keyed may read as a list, which a merge would reshape child by child);
/// nothing, `value` untouched, for any other.
std::optional<tree::Json> replacementMerge(tree::Json& value, const std::vector<std::string>& held);

}  // namespace platform::database
