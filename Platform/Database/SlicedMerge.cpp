#include "Platform/Database/SlicedMerge.h"

#include <algorithm>

#include "Platform/Database/KeyOrder.h"

namespace platform::database {

using tree::Json;

namespace {

// The next key of a slash path from `at` on (empty at its end), `at` moved past it.
std::string_view nextKey(std::string_view path, std::size_t& at) {
  while (at < path.size() && path[at] == '/') ++at;
  const std::size_t end = std::min(path.find('/', at), path.size());
  const auto key = path.substr(at, end - at);
  at = end;
  return key;
}

// Two slash paths in the service's order: key by key, a path before the paths below it.
bool pathLess(std::string_view lhs, std::string_view rhs) {
  std::size_t left = 0;
  std::size_t right = 0;
  for (;;) {
    const auto a = nextKey(lhs, left);
    const auto b = nextKey(rhs, right);
    if (a.empty() || b.empty()) return a.empty() && !b.empty();
    if (a != b) return keyLess(a, b);
  }
}

bool textLess(const std::string& lhs, const std::string& rhs) { return textKeyLess(lhs, rhs); }

}  // namespace

SlicedMerge::SlicedMerge(Path where, Json&& children) : SlicedMerge(std::move(where), std::move(children), {}, false) {
  const auto& object = data_.get_ref<const Json::object_t&>();
  order_.resize(object.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Members are held in byte order: the service's order path by path, but where integer keys,
  // characters beyond U+FFFF or a key that begins another come in ("a-b" comes before "a/x" in
  // bytes, after it key by key).
  const auto less = [&](std::size_t a, std::size_t b) { return pathLess(object[a].first, object[b].first); };
  if (!std::is_sorted(order_.begin(), order_.end(), less)) std::stable_sort(order_.begin(), order_.end(), less);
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
  // The children are walked in their own order: it must be the service's.
  if (!std::is_sorted(children.begin(), children.end(),
                      [](const auto& a, const auto& b) { return textLess(a.first, b.first); }))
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
  if (!std::is_sorted(removals.begin(), removals.end(), textLess)) {
    std::sort(removals.begin(), removals.end(), textLess);
  }
  removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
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
  // Neither side holds a number: both are in the service's order, and merge in it.
  auto& object = data_.get_ref<Json::object_t&>();
  auto child = object.begin() + static_cast<std::ptrdiff_t>(nextChild_);
  std::size_t removal = nextRemoval_;
  givenChildren_ = givenRemovals_ = 0;
  nulls_.assign(std::min(most, removals_.size() - removal), Json());
  while (out.size() < most && (child != object.end() || removal < removals_.size())) {
    Path path = at_;
    if (removal == removals_.size() || (child != object.end() && textLess(child->first, removals_[removal]))) {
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
