#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/Database/Tree.h"
#include "Platform/Runtime/SlicedWork.h"

namespace platform::database {

/// The values the client no longer keeps, let go once the events still reading them were
/// delivered: a value nothing else shares and that has more than `kChildrenPerTurn` children is
/// freed that many children a turn from the next turn on (a channel's answer holds tens of
/// thousands), any other at once (or with its last snapshot). Main thread only; what is still
/// to free goes with this object.
class ReleasedValues {
 public:
  /// The most children of a value no longer kept that one turn frees.
  static constexpr std::size_t kChildrenPerTurn = 4000;

  /// Keeps `value` (nothing: no-op) until `letGo`.
  void hold(std::shared_ptr<tree::Json> value);
  /// Lets go of the values held.
  void letGo();

 private:
  bool freeSome(std::size_t most);

  std::vector<std::shared_ptr<tree::Json>> held_;
  std::deque<std::shared_ptr<tree::Json>> freeing_;
  runtime::SlicedWork work_{kChildrenPerTurn, [this](std::size_t most) { return freeSome(most); }};
};

}  // namespace platform::database
