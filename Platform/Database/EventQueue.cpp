#include "Platform/Database/EventQueue.h"

#include <utility>

#include "Platform/Database/DataSnapshot.h"
#include "Platform/Foundation/JsonAccess.h"

namespace platform::database {

EventQueue::EventQueue(Observer observer, std::function<std::shared_ptr<const void>()> holdOwner,
                       std::function<void()> delivered)
    : observer_(std::move(observer)), holdOwner_(std::move(holdOwner)), delivered_(std::move(delivered)) {}

void EventQueue::deliver(std::vector<Events>& events) {
  if (events.empty()) return;
  std::size_t count = 0;
  for (const auto& each : events) count += each.count();
  for (auto& each : events) queued_.push_back(std::move(each));
  events.clear();
  if (delivering_) return;
  delivering_ = true;
  if (count <= kEventsPerTurn) {
    work_.runNow();
    return;
  }
  // Making that many events took this turn: they go from the next one.
  work_.schedule();
}

// Runs up to `most` queued callbacks; true when some are left for the next turn.
bool EventQueue::deliverSome(std::size_t most) {
  auto keepAlive = holdOwner_();
  delivering_ = true;
  for (std::size_t ran = 0; !queued_.empty() && ran < most;) {
    Events& events = queued_.front();
    auto callback = events.done() ? std::nullopt : observer_(*events.listenKey, events.observers[events.nextObserver]);
    if (!callback) {
      queued_.pop_front();
      continue;
    }
    // The event is taken before its callback runs, which may queue more.
    std::shared_ptr<tree::Json> document = events.document;
    const tree::Json* node = document.get();
    std::optional<std::string> key = events.wholeKey;
    if (!events.whole) {
      key = events.children[events.nextChild];
      node = &tree::child(*document, *key);
    }
    if (++events.nextObserver == events.observers.size()) {
      events.nextObserver = 0;
      ++events.nextChild;
    }
    ++ran;
    if (!*callback) continue;
    (**callback)(DataSnapshot(std::move(key), foundation::JsonAccess::valueNode(std::move(document), *node)));
  }
  if (!queued_.empty()) return true;
  delivering_ = false;
  delivered_();
  return false;
}

}  // namespace platform::database
