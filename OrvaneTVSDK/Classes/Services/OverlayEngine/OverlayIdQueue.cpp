#include "Services/OverlayEngine/OverlayIdQueue.h"

namespace otv {

void OverlayIdQueue::push(const std::string& id, double rank) {
  erase(id);
  const Place place{rank, next_++};
  order_.emplace(place, id);
  places_.emplace(id, place);
}

bool OverlayIdQueue::erase(const std::string& id) {
  const auto found = places_.find(id);
  if (found == places_.end()) return false;
  order_.erase(found->second);
  places_.erase(found);
  return true;
}

std::string OverlayIdQueue::pop() {
  auto first = order_.begin();
  std::string id = std::move(first->second);
  order_.erase(first);
  places_.erase(id);
  return id;
}

void OverlayIdQueue::clear() {
  order_.clear();
  places_.clear();
}

}  // namespace otv
