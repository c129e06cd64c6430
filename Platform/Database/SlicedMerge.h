#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Path.h"
#include "Platform/Database/Tree.h"

namespace platform::database {

/// The children of one write from the server at one location, applied a slice at a time in the
/// service's key order (`keyLess`; a merge's paths key by key): a merge as the server sent it,
/// or a whole value given as the merge that leaves the location as the value would
/// (`replacement`). Each child's value is let go once applied (its key stays until the end: the
/// children are not moved while slices point into them).
class SlicedMerge {
 public:
  /// A merge: `children` (an object) keyed by paths below `where` ("a/b").
  SlicedMerge(Path where, tree::Json&& children);
  /// A whole value at `where`: `children`, an object (or null for none) whose keys are single keys,
  /// none of them a number, in the service's order as they are held, and `removals`, the keys of
  /// the children the client holds there that the value lacks, in the service's order, distinct,
  /// none a number either. Costs nothing in proportion to the children: each slice finds its own.
  static SlicedMerge replacement(Path where, tree::Json&& children, std::vector<std::string> removals);

  /// What one listen holds: its location, and its value (none while it waits for its first).
  struct Held {
    const Path* path;
    const tree::Json* value;
  };
  /// A whole value at `at` that may change more than `most` children of what `listens` hold
  /// there, as the `replacement` that leaves every listen it reaches as the value would: its
  /// children, and the removal of each child a listen holds there that it lacks. Nothing (the
  /// value is applied whole, `data` left as it is) for a value that may change fewer, that is not
  /// an object or null, where children keyed by numbers may read as a list (a merge would reshape
  /// the list child by child), where the children's keys, held in byte order, are not in the
  /// service's order (characters U+E000-U+FFFF and beyond U+FFFF meet in them), or where a listen
  /// above `at` holds a value (it would hear the value half written between slices). Its cost
  /// here is a look at each child's key and the keys it removes, found by walking the two sorted
  /// sides once; the children themselves are found a slice at a time.
  static std::unique_ptr<SlicedMerge> longReplacement(const Path& at, tree::Json& data,
                                                      const std::vector<Held>& listens, std::size_t most);

  /// The next `most` children as sets: a path and the value to store there (null removes). The
  /// values stay valid until `applied`.
  std::vector<std::pair<Path, tree::Json*>> sets(std::size_t most);
  /// The sets last given were applied.
  void applied();
  bool done() const;
  /// How many children it applies in all.
  std::size_t size() const { return size_; }
  /// The location it writes below.
  const Path& where() const { return at_; }

  /// The listens whose value changed so far, and the observers that joined meanwhile.
  std::vector<std::string> changed;
  std::vector<std::pair<std::string, std::uint64_t>> primes;

 private:
  SlicedMerge(Path where, tree::Json&& children, std::vector<std::string> removals, bool replacement);

  Path at_;
  tree::Json data_;
  bool replacement_;
  std::size_t size_ = 0;
  // A merge: the positions of its children among `data_`'s members in the service's order, and
  // the next one.
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;
  // A replacement: `data_`'s members from `nextChild_` come in its own (byte) order, interleaved
  // with the removals from `nextRemoval_`.
  std::size_t nextChild_ = 0;
  std::vector<std::string> removals_;
  std::size_t nextRemoval_ = 0;
  std::vector<tree::Json> nulls_;
  // What the sets last given took.
  std::size_t givenChildren_ = 0;
  std::size_t givenRemovals_ = 0;
};

}  // namespace platform::database
