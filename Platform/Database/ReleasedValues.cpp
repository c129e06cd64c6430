/*
 * Holds values until `letGo`, then queues each large value nothing else shares, so the sliced work
 * frees it a budget of children per turn by popping members from the back. Every other value is
 * released when the held list clears.
 */
#include "Platform/Database/ReleasedValues.h"

#include <utility>

namespace platform::database {

using tree::Json;

void ReleasedValues::hold(std::shared_ptr<Json> value) {
  if (value) held_.push_back(std::move(value));
}

void ReleasedValues::letGo() {
  for (auto& value : held_) {
    // A use count of 1 means only this list holds the value, so clearing it would free every child
    // in this turn.
    if (value.use_count() == 1 && value->is_structured() && value->size() > kChildrenPerTurn) {
      freeing_.push_back(std::move(value));
    }
  }
  held_.clear();
  if (!freeing_.empty()) work_.schedule();
}

// Frees up to `most` children of the values being freed; true while some are left.
bool ReleasedValues::freeSome(std::size_t most) {
  for (std::size_t budget = most; budget > 0 && !freeing_.empty();) {
    Json& value = *freeing_.front();
    if (value.is_object()) {
      auto& object = value.get_ref<Json::object_t&>();
      for (; budget > 0 && !object.empty(); --budget) object.pop_back();
    } else if (value.is_array()) {
      auto& array = value.get_ref<Json::array_t&>();
      for (; budget > 0 && !array.empty(); --budget) array.pop_back();
    }
    // Each popped child uses one unit of budget; a value leaves the queue once it is empty.
    if (!value.is_structured() || value.empty()) freeing_.pop_front();
  }
  return !freeing_.empty();
}

}  // namespace platform::database
