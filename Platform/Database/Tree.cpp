#include "Platform/Database/Tree.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "Platform/Database/KeyOrder.h"

namespace platform::database::tree {
namespace {

const Json& nullJson() {
  static const Json null;
  return null;
}

std::optional<std::size_t> arrayIndex(const std::string& key) {
  std::size_t index = 0;
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
  if (error != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
  if (key.size() > 1 && key.front() == '0') return std::nullopt;
  return index;
}

Json arrayToObject(Json&& array) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  // Index order is not key order ("10" comes before "2"): gathered, then ordered once.
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_null()) members.gather(std::to_string(i), std::move(array[i]));
  }
  members.sortGathered();
  return object;
}

// Drops the null members of an object in one pass.
void dropNullMembers(Json::object_t& members) {
  members.erase(
      std::remove_if(members.begin(), members.end(), [](const auto& member) { return member.second.is_null(); }),
      members.end());
}

// Gives a node whose children are already in shape the form the service shows it in: children
// keyed "0", "1", ... read as a list when more than half of the indices up to the largest hold a
// value (the holes null, none at the end); any other node with children is an object.
void shapeList(Json& value) {
  if (value.is_array()) {
    while (!value.empty() && value.back().is_null()) value.erase(value.size() - 1);
    if (value.empty()) {
      value = nullptr;
      return;
    }
    std::size_t count = 0;
    for (const auto& element : value) count += element.is_null() ? 0 : 1;
    if (value.size() - 1 >= 2 * count - 1) value = arrayToObject(std::move(value));
    return;
  }
  if (!value.is_object() || value.empty()) return;
  std::size_t largest = 0;
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto index = arrayIndex(it.key());
    if (!index) return;
    largest = std::max(largest, *index);
  }
  if (largest >= 2 * value.size() - 1) return;
  Json list = Json::array();
  list.get_ref<Json::array_t&>().resize(largest + 1);
  for (auto it = value.begin(); it != value.end(); ++it) list[*arrayIndex(it.key())] = std::move(it.value());
  value = std::move(list);
}

// The children of an object or a plain value (none), in plain string order: the object's own.
const Json::object_t* objectChildren(const Json& value) {
  static const Json::object_t none;
  return value.is_object() ? &value.get_ref<const Json::object_t&>() : &none;
}

// Children as (key, value) pairs sorted by plain string order, for merging two sides.
std::vector<std::pair<std::string, const Json*>> byString(const Json& value) {
  std::vector<std::pair<std::string, const Json*>> children;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!it.value().is_null()) children.emplace_back(it.key(), &it.value());
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_null()) children.emplace_back(std::to_string(i), &value[i]);
    }
    std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return children;
}

}  // namespace

std::size_t depth(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, level] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, level + 1);
    for (const auto& element : *node) pending.emplace_back(&element, level + 1);
  }
  return deepest;
}

const Json& child(const Json& value, const std::string& key) {
  if (value.is_object()) {
    auto found = value.find(key);
    return found == value.end() ? nullJson() : *found;
  }
  if (value.is_array()) {
    auto index = arrayIndex(key);
    return index && *index < value.size() ? value[*index] : nullJson();
  }
  return nullJson();
}

const Json& at(const Json& root, const Path& relative) {
  const Json* node = &root;
  for (const auto& key : relative) {
    node = &child(*node, key);
    if (node->is_null()) return nullJson();
  }
  return *node;
}

void normalize(Json& value) {
  if (value.is_object()) {
    auto& members = value.get_ref<Json::object_t&>();
    for (auto& member : members) normalize(member.second);
    dropNullMembers(members);
    if (value.empty()) value = nullptr;
  } else if (value.is_array()) {
    for (auto& element : value) normalize(element);
  }
  shapeList(value);
}

namespace {

// Runs `change` on the value at `at` below `root`, turning lists and plain values on the way into
// objects, then walks back up dropping what became empty and reshaping lists; what `change`
// returns.
template <class Change>
auto changeAt(Json& root, const Path& at, Change change) {
  std::vector<Json*> chain{&root};
  for (const auto& key : at) {
    Json* node = chain.back();
    if (node->is_array()) *node = arrayToObject(std::move(*node));
    if (!node->is_object()) *node = Json::object();
    chain.push_back(&(*node)[key]);
  }
  auto result = change(*chain.back());
  for (std::size_t i = at.size(); i > 0; --i) {
    Json& parent = *chain[i - 1];
    if (chain[i]->is_null()) parent.erase(at[i - 1]);
    if (parent.empty()) parent = nullptr;
    shapeList(parent);
  }
  return result;
}

}  // namespace

Json setAt(Json& root, const Path& relative, Json value) {
  return changeAt(root, relative, [&](Json& node) {
    normalize(value);
    return std::exchange(node, std::move(value));
  });
}

TouchedChildren setBelowAt(Json& root, const Path& at, std::vector<std::pair<Path, Json>> writes) {
  return changeAt(root, at, [&](Json& node) { return setBelow(node, std::move(writes)); });
}

std::vector<std::string> childKeys(const Json& value) {
  std::vector<std::string> keys;
  if (!value.is_array()) {
    const auto& children = *objectChildren(value);
    keys.reserve(children.size());
    for (const auto& [key, node] : children) {
      if (!node.is_null()) keys.push_back(key);
    }
    fromStringOrder(keys);
    return keys;
  }
  for (auto& [key, node] : byString(value)) keys.push_back(key);
  sortKeys(keys);
  return keys;
}

ChildChanges diffChildren(const Json& before, const Json& after) {
  ChildChanges changes;
  if (!before.is_array() && !after.is_array()) {
    // Objects keep their children in plain string order: walked side by side, no sorting.
    const auto& left = *objectChildren(before);
    const auto& right = *objectChildren(after);
    auto i = left.begin();
    auto j = right.begin();
    while (i != left.end() || j != right.end()) {
      if (i != left.end() && i->second.is_null()) {
        ++i;
      } else if (j != right.end() && j->second.is_null()) {
        ++j;
      } else if (j == right.end() || (i != left.end() && i->first < j->first)) {
        changes.removed.push_back(i++->first);
      } else if (i == left.end() || j->first < i->first) {
        changes.added.push_back(j++->first);
      } else {
        if (i->second != j->second) changes.changed.push_back(i->first);
        ++i;
        ++j;
      }
    }
    fromStringOrder(changes.removed);
    fromStringOrder(changes.added);
    fromStringOrder(changes.changed);
    return changes;
  }
  auto left = byString(before);
  auto right = byString(after);
  std::size_t i = 0, j = 0;
  while (i < left.size() || j < right.size()) {
    if (j == right.size() || (i < left.size() && left[i].first < right[j].first)) {
      changes.removed.push_back(left[i++].first);
    } else if (i == left.size() || right[j].first < left[i].first) {
      changes.added.push_back(right[j++].first);
    } else {
      if (*left[i].second != *right[j].second) changes.changed.push_back(left[i].first);
      ++i;
      ++j;
    }
  }
  sortKeys(changes.removed);
  sortKeys(changes.added);
  sortKeys(changes.changed);
  return changes;
}

namespace {

// A write seen from a node above its place: its path's keys from `depth` on lead there from the node.
struct Pending {
  std::pair<Path, Json>* write;
  std::size_t depth;
  const std::string& key() const { return write->first[depth]; }
  // Whether it replaces the node's child whole rather than going below it.
  bool whole() const { return write->first.size() == depth + 1; }
};

// Stores the writes of `writes` (each below `node`) in their order, leaving `node` normalized. The
// writes of each child go to it together: the last one that replaces it whole (those before it
// would be overwritten), then those below it after that one, the same way one level down; the
// children it gains join it in one pass, and those it loses leave it in one. So writes in any key
// order cost in proportion to the writes and to the objects they land in, not to their product.
// `formers`, when given, is told each touched child's value before the writes, in byte order of
// the keys. One level of recursion per key of the longest path: the client's paths are bounded
// (no value lies deeper than the JSON depth limit).
void joinBelow(Json& node, std::span<Pending> writes, std::vector<std::pair<std::string, Json>>* formers) {
  if (writes.empty()) return;
  if (node.is_array()) node = arrayToObject(std::move(node));
  if (!node.is_object()) node = Json::object();
  auto& object = node.get_ref<Json::object_t&>();
  std::stable_sort(writes.begin(), writes.end(), [](const Pending& a, const Pending& b) { return a.key() < b.key(); });
  std::vector<Json::object_t::value_type> added;
  bool holes = false;
  for (auto first = writes.begin(); first != writes.end();) {
    const std::string& key = first->key();
    const auto end = std::find_if(first, writes.end(), [&](const Pending& write) { return write.key() != key; });
    const auto lastWhole = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                        [](const Pending& write) { return write.whole(); });
    const auto place = object.find(key);
    const bool held = place != object.end();
    Json fresh;
    Json& child = held ? place->second : fresh;
    auto below = first;
    if (lastWhole != std::make_reverse_iterator(first)) {
      if (formers) formers->emplace_back(key, std::move(child));
      below = lastWhole.base();
      child = std::move(lastWhole->write->second);
      normalize(child);
    } else if (formers) {
      formers->emplace_back(key, child);
    }
    for (auto it = below; it != end; ++it) ++it->depth;
    joinBelow(child, std::span<Pending>(below, end), nullptr);
    if (held) {
      holes = holes || child.is_null();
    } else if (!child.is_null()) {
      added.emplace_back(key, std::move(child));
    }
    first = end;
  }
  if (holes) dropNullMembers(object);
  object.joinNew(std::move(added));
  if (node.empty()) node = nullptr;
  shapeList(node);
}

// The pending writes of `writes`, each seen from the node they all go below.
std::vector<Pending> pending(std::vector<std::pair<Path, Json>>& writes) {
  std::vector<Pending> out;
  out.reserve(writes.size());
  for (auto& write : writes) out.push_back({&write, 0});
  return out;
}

// Applies the last write of `writes` at `root` itself, if any (a merge may name its own location
// with a key such as "/"), and takes it and those before it out; `root`'s value before it.
std::optional<Json> replaceWhole(Json& root, std::vector<std::pair<Path, Json>>& writes) {
  const auto last = std::find_if(writes.rbegin(), writes.rend(), [](const auto& write) { return write.first.empty(); });
  if (last == writes.rend()) return std::nullopt;
  Json before = std::exchange(root, std::move(last->second));
  normalize(root);
  writes.erase(writes.begin(), last.base());
  return before;
}

}  // namespace

void storeBelow(Json& root, std::vector<std::pair<Path, Json>> writes) {
  replaceWhole(root, writes);
  auto each = pending(writes);
  joinBelow(root, each, nullptr);
}

TouchedChildren setBelow(Json& root, std::vector<std::pair<Path, Json>> writes) {
  TouchedChildren touched;
  auto& removedValues = touched.removedValues.get_ref<Json::object_t&>();
  if (auto before = replaceWhole(root, writes)) {
    // Replaced whole: every child is compared.
    storeBelow(root, std::move(writes));
    touched.changes = diffChildren(*before, root);
    for (const auto& key : touched.changes.removed) removedValues.gather(key, child(*before, key));
    removedValues.sortGathered();
    return touched;
  }
  // The former value of each child a write touches: moved out when a write replaces the child
  // whole, copied when they all go below it.
  std::vector<std::pair<std::string, Json>> formers;
  auto each = pending(writes);
  joinBelow(root, each, &formers);
  for (auto& [key, old] : formers) {
    const Json& now = child(root, key);
    if (old.is_null()) {
      if (!now.is_null()) touched.changes.added.push_back(key);
    } else if (now.is_null()) {
      touched.changes.removed.push_back(key);
      removedValues.gather(key, std::move(old));
    } else if (old != now) {
      touched.changes.changed.push_back(key);
    }
  }
  removedValues.sortGathered();
  fromStringOrder(touched.changes.removed);
  fromStringOrder(touched.changes.added);
  fromStringOrder(touched.changes.changed);
  return touched;
}

}  // namespace platform::database::tree
