#include "Platform/Database/SlicedMerge.h"

#include <algorithm>
#include <cstdint>

#include "Platform/Database/KeyOrder.h"

namespace platform::database {

using tree::Json;

SlicedMerge::SlicedMerge(Path where, Json&& children, Keys keys)
    : at(std::move(where)), data(std::move(children)), keys(keys) {
  auto& object = data.get_ref<Json::object_t&>();
  std::vector<std::pair<std::int32_t, Json::object_t::iterator>> numbered;
  order.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (auto number = integerKey(it->first)) {
      numbered.emplace_back(*number, it);
    } else {
      order.push_back(it);
    }
  }
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Json::object_t::iterator> first;
  first.reserve(numbered.size());
  for (const auto& entry : numbered) first.push_back(entry.second);
  order.insert(order.begin(), first.begin(), first.end());
}

std::vector<std::pair<Path, Json*>> SlicedMerge::sets(std::size_t most) {
  std::vector<std::pair<Path, Json*>> out;
  const std::size_t end = std::min(order.size(), next + most);
  out.reserve(end - next);
  for (std::size_t i = next; i < end; ++i) {
    Path path = at;
    if (keys == Keys::single) {
      path.push_back(order[i]->first);
    } else {
      for (auto& key : parsePath(order[i]->first)) path.push_back(std::move(key));
    }
    out.emplace_back(std::move(path), &order[i]->second);
  }
  return out;
}

void SlicedMerge::applied(std::size_t count) {
  auto& object = data.get_ref<Json::object_t&>();
  for (std::size_t i = next; i < next + count; ++i) object.erase(order[i]);
  next += count;
}

std::optional<Json> replacementMerge(Json& value, const std::vector<std::string>& held) {
  if (!value.is_object() && !value.is_null()) return std::nullopt;
  const auto numbered = [](const std::string& key) { return integerKey(key).has_value(); };
  if (std::any_of(held.begin(), held.end(), numbered)) return std::nullopt;
  if (value.is_object()) {
    const auto& object = value.get_ref<const Json::object_t&>();
    if (std::any_of(object.begin(), object.end(), [&](const auto& child) { return numbered(child.first); }))
      return std::nullopt;
  }
  Json children = value.is_null() ? Json::object() : std::move(value);
  auto& object = children.get_ref<Json::object_t&>();
  for (const auto& key : held) object.try_emplace(key, nullptr);
  return children;
}

}  // namespace platform::database
