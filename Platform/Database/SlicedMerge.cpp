#include "Platform/Database/SlicedMerge.h"

#include <algorithm>

#include "Platform/Database/KeyOrder.h"

namespace platform::database {

using tree::Json;

SlicedMerge::SlicedMerge(Path where, Json&& children)
    : SlicedMerge(std::move(where), std::move(children), {}, false) {
  const auto& object = data_.get_ref<const Json::object_t&>();
  std::vector<std::pair<std::int32_t, std::size_t>> numbered;
  order_.reserve(object.size());
  for (std::size_t i = 0; i < object.size(); ++i) {
    if (auto number = integerKey(object[i].first)) {
      numbered.emplace_back(*number, i);
    } else {
      order_.push_back(i);
    }
  }
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> first;
  first.reserve(numbered.size());
  for (const auto& entry : numbered) first.push_back(entry.second);
  order_.insert(order_.begin(), first.begin(), first.end());
}

SlicedMerge::SlicedMerge(Path where, Json&& children, std::vector<std::string> removals, bool replacement)
    : at_(std::move(where)),
      data_(children.is_null() ? Json::object() : std::move(children)),
      replacement_(replacement),
      removals_(std::move(removals)) {
  size_ = data_.size() + removals_.size();
}

SlicedMerge SlicedMerge::replacement(Path where, Json&& children, std::vector<std::string> removals) {
  return SlicedMerge(std::move(where), std::move(children), std::move(removals), true);
}

std::unique_ptr<SlicedMerge> SlicedMerge::longReplacement(const Path& at, Json& data, const std::vector<Held>& listens,
                                                          std::size_t most) {
  if (!data.is_object() && !data.is_null()) return nullptr;
  std::vector<const Json::object_t*> known;
  std::vector<const std::string*> below;
  std::size_t count = data.is_object() ? data.size() : 0;
  for (const auto& [path, value] : listens) {
    if (isAncestorOrSelf(*path, at)) {
      if (!value) continue;
      // Above the value, a slice would show it half written, as it never was.
      if (path->size() < at.size()) return nullptr;
      const Json& there = *value;
      if (there.is_array()) return nullptr;
      if (!there.is_object()) continue;
      known.push_back(&there.get_ref<const Json::object_t&>());
      count += there.size();
    } else if (isAncestorOrSelf(at, *path)) {
      below.push_back(&(*path)[at.size()]);
      ++count;
    }
  }
  if (count <= most) return nullptr;
  static const Json::object_t none;
  const auto& children = data.is_object() ? data.get_ref<const Json::object_t&>() : none;
  const auto numbered = [](const std::string& key) { return integerKey(key).has_value(); };
  if (std::any_of(children.begin(), children.end(), [&](const auto& child) { return numbered(child.first); }))
    return nullptr;
  std::vector<std::string> removals;
  for (const auto* object : known) {
    // Both sides are in byte order: one walk finds what the value lacks.
    auto child = children.begin();
    for (const auto& [key, value] : *object) {
      while (child != children.end() && child->first < key) ++child;
      if (child == children.end() || child->first != key) removals.push_back(key);
    }
  }
  for (const auto* key : below) {
    if (!children.contains(*key)) removals.push_back(*key);
  }
  if (known.size() + below.size() > 1) {
    std::sort(removals.begin(), removals.end());
    removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
  }
  if (std::any_of(removals.begin(), removals.end(), numbered)) return nullptr;
  return std::make_unique<SlicedMerge>(replacement(at, std::move(data), std::move(removals)));
}

std::vector<std::pair<Path, Json*>> SlicedMerge::sets(std::size_t most) {
  std::vector<std::pair<Path, Json*>> out;
  if (!replacement_) {
    const std::size_t end = std::min(order_.size(), next_ + most);
    out.reserve(end - next_);
    auto& object = data_.get_ref<Json::object_t&>();
    for (std::size_t i = next_; i < end; ++i) {
      auto& child = object[order_[i]];
      Path path = at_;
      for (auto& key : parsePath(child.first)) path.push_back(std::move(key));
      out.emplace_back(std::move(path), &child.second);
    }
    givenChildren_ = end - next_;
    return out;
  }
  // Neither side holds a number: the service's order is the byte order of the keys.
  auto& object = data_.get_ref<Json::object_t&>();
  auto child = object.begin() + static_cast<std::ptrdiff_t>(nextChild_);
  std::size_t removal = nextRemoval_;
  givenChildren_ = givenRemovals_ = 0;
  nulls_.assign(std::min(most, removals_.size() - removal), Json());
  while (out.size() < most && (child != object.end() || removal < removals_.size())) {
    Path path = at_;
    if (removal == removals_.size() || (child != object.end() && child->first < removals_[removal])) {
      path.push_back(child->first);
      out.emplace_back(std::move(path), &child->second);
      ++child;
      ++givenChildren_;
    } else {
      path.push_back(removals_[removal++]);
      out.emplace_back(std::move(path), &nulls_[givenRemovals_++]);
    }
  }
  return out;
}

void SlicedMerge::applied() {
  auto& object = data_.get_ref<Json::object_t&>();
  if (!replacement_) {
    for (std::size_t i = next_; i < next_ + givenChildren_; ++i) object[order_[i]].second = Json();
    next_ += givenChildren_;
  } else {
    for (std::size_t i = nextChild_; i < nextChild_ + givenChildren_; ++i) object[i].second = Json();
    nextChild_ += givenChildren_;
    nextRemoval_ += givenRemovals_;
  }
  givenChildren_ = givenRemovals_ = 0;
}

bool SlicedMerge::done() const {
  return replacement_ ? nextChild_ == data_.size() && nextRemoval_ == removals_.size() : next_ == order_.size();
}

}  // namespace platform::database
