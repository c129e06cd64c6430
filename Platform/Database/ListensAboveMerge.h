#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Listen.h"
#include "Platform/Database/Path.h"
#include "Platform/Database/Tree.h"

namespace platform::database {

/// The listens above the location of a long merge that hold a value when it starts: the merge
/// reaches each as one change of one child, heard once the merge is done, never half applied.
/// Their values change as each slice is applied, a slice costing its sets and one pass over each
/// value they land in (the children at the merge's location, and a child's children for keys below
/// it); what a set replaces is kept only while a child_removed observer may hear the child removed. Main thread only; the listens stay owned by the database.
class ListensAboveMerge {
 public:
  /// How one listen's child changed over the whole merge, to be heard now: the child's former
  /// value lies in `removedFrom` when it was removed.
  struct Change {
    Listen* listen;
    tree::ChildChanges changes;
    std::shared_ptr<tree::Json> removedFrom;
  };

  /// The listens of `listens` (not under ".info") above `at` that hold a value.
  ListensAboveMerge(std::map<std::string, Listen>& listens, const Path& at);

  /// Whether `listen` is one of them: the merge's slices reach it through `apply` alone.
  bool holds(const Listen& listen) const;
  /// Applies a slice of the merge (each set a path and its value, copied) to them.
  void apply(const std::vector<std::pair<Path, tree::Json*>>& sets);
  /// The merge is done: how each that is still there changed, then none is held.
  std::vector<Change> end();

 private:
  struct Held {
    std::string key;
    std::uint64_t tag;
    // Its child that holds the location, and whether that child held a value before the merge.
    std::string child;
    bool present;
    bool changed = false;
    // What the merge replaced below that child: the first value at each set's path below it, by
    // that path.
    std::optional<std::map<Path, tree::Json>> former;
  };

  Listen* find(const Held& held);

  std::map<std::string, Listen>& listens_;
  Path at_;
  std::vector<Held> held_;
};

}  // namespace platform::database
