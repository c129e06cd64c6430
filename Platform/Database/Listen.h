#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Database/EventType.h"
#include "Platform/Database/Path.h"
#include "Platform/Database/Reference.h"
#include "Platform/Database/Tree.h"

namespace platform::database {

/// One observer of a listen: its kind of event and its callbacks.
struct Observer {
  std::uint64_t id;
  EventType type;
  std::shared_ptr<Reference::Callback> callback;
  Reference::Cancel cancel;
  /// Whether it has had the value (or the existing children) it starts with.
  bool primed = false;
};

/// What the database keeps for one observed location: its observers and the value there. The
/// value is shared with the snapshots made of it; it is changed in place only while none does.
struct Listen {
  Path path;
  /// Tells this listen from an earlier one at the same location.
  std::uint64_t tag = 0;
  std::vector<Observer> observers;
  /// Null until the value is known.
  std::shared_ptr<tree::Json> cache;
  /// Whether its listen request went on this connection and has no answer yet.
  bool awaitingAnswer = false;
};

}  // namespace platform::database
