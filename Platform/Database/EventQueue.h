#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/Reference.h"
#include "Platform/Database/Tree.h"
#include "Platform/Runtime/SlicedWork.h"

namespace platform::database {

/// The events a database's observers are still to hear, in the order they were made, each made
/// into a snapshot when its turn comes. A turn runs at most `kEventsPerTurn` callbacks: events
/// queued while none wait run in the caller's turn when they are that few, else from the next
/// turn on, a bounded number a turn. An event whose observer (or listen) is gone by its turn is
/// dropped. Main thread only. Callbacks may queue more events or let the database go: its owner is
/// held while they run.
class EventQueue {
 public:
  /// The most callbacks one turn runs.
  static constexpr std::size_t kEventsPerTurn = 500;

  /// Events of one listen: each child of `children` (of `document`, which is not changed while it
  /// is shared) to each observer of `observers` in turn; when `whole`, `document` itself, keyed
  /// `wholeKey`, to each observer.
  struct Events {
    std::shared_ptr<const std::string> listenKey;
    std::vector<std::uint64_t> observers;
    std::shared_ptr<tree::Json> document;
    std::vector<std::string> children;
    bool whole = false;
    std::optional<std::string> wholeKey;
    // The next event: a child and an observer.
    std::size_t nextChild = 0;
    std::size_t nextObserver = 0;

    std::size_t count() const { return (whole ? 1 : children.size()) * observers.size(); }
    bool done() const { return observers.empty() || nextChild == (whole ? 1 : children.size()); }
  };

  /// The callback of an observer when its event's turn comes: nothing when its listen is gone
  /// (the listen's events are dropped), null when only the observer is.
  using Observer = std::function<std::optional<std::shared_ptr<Reference::Callback>>(const std::string& listenKey,
                                                                                      std::uint64_t observerId)>;

  /// `observer` finds each event's callback, `holdOwner` keeps the queue's owner while callbacks
  /// run, `delivered` runs once no event is left to deliver.
  EventQueue(Observer observer, std::function<std::shared_ptr<const void>()> holdOwner, std::function<void()> delivered);

  /// Queues `events` (emptied) behind those still waiting and delivers what this turn allows.
  void deliver(std::vector<Events>& events);
  /// Whether events wait to be delivered.
  bool isDelivering() const { return delivering_; }

 private:
  bool deliverSome(std::size_t most);

  Observer observer_;
  std::function<std::shared_ptr<const void>()> holdOwner_;
  std::function<void()> delivered_;
  std::deque<Events> queued_;
  bool delivering_ = false;
  runtime::SlicedWork work_{kEventsPerTurn, [this](std::size_t most) { return deliverSome(most); }};
};

}  // namespace platform::database
