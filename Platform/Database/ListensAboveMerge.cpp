#include "Platform/Database/ListensAboveMerge.h"

#include <algorithm>

namespace platform::database {

using tree::Json;

ListensAboveMerge::ListensAboveMerge(std::map<std::string, Listen>& listens, const Path& at)
    : listens_(listens), at_(at) {
  for (const auto& [key, listen] : listens) {
    if (isInfoPath(listen.path) || !listen.cache || listen.path.size() >= at.size() || !isAncestorOrSelf(listen.path, at))
      continue;
    const std::string& child = at[listen.path.size()];
    const bool removals = std::any_of(listen.observers.begin(), listen.observers.end(), [](const Observer& observer) {
      return observer.primed && observer.type == EventType::childRemoved;
    });
    held_.push_back({key, listen.tag, child, !tree::child(*listen.cache, child).is_null(), false,
                     removals ? std::optional<std::map<Path, Json>>(std::in_place) : std::nullopt});
  }
}

Listen* ListensAboveMerge::find(const Held& held) {
  auto found = listens_.find(held.key);
  if (found == listens_.end()) return nullptr;
  Listen& listen = found->second;
  return listen.tag == held.tag && listen.cache ? &listen : nullptr;
}

bool ListensAboveMerge::holds(const Listen& listen) const {
  return std::any_of(held_.begin(), held_.end(), [&](const Held& held) { return held.tag == listen.tag; });
}

namespace {

// Keeps `value`, what a set at `below` (a place below the listen's child) replaces, as part of
// the child's value before the merge, unless an earlier set's was kept at, above or below that
// place (what the merge replaced there first).
void keepFormer(std::map<Path, Json>& former, Path below, const Json& value) {
  if (value.is_null()) return;
  for (std::size_t keys = 0; keys <= below.size(); ++keys) {
    if (former.contains(Path(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(keys)))) return;
  }
  const auto after = former.lower_bound(below);
  if (after != former.end() && isAncestorOrSelf(below, after->first)) return;
  former.emplace(std::move(below), value);
}

// The value the kept pieces make. Taken in path order, each object's members come in key order,
// so each joins its object at the end.
Json formerValue(std::map<Path, Json>& former) {
  Json value;
  for (auto& [path, piece] : former) {
    Json* node = &value;
    for (const auto& key : path) {
      if (!node->is_object()) *node = Json::object();
      node = &(*node)[key];
    }
    *node = std::move(piece);
  }
  former.clear();
  tree::normalize(value);
  return value;
}

}  // namespace

void ListensAboveMerge::apply(const std::vector<std::pair<Path, Json*>>& sets) {
  for (auto& held : held_) {
    Listen* listen = find(held);
    if (!listen) continue;
    if (listen->cache.use_count() > 1) listen->cache = std::make_shared<Json>(*listen->cache);
    const auto listenKeys = static_cast<std::ptrdiff_t>(listen->path.size());
    // The slice lands below the merge's location as one batch: its children join or leave the
    // value there in one pass, whatever their number and order.
    std::vector<std::pair<Path, Json>> writes;
    writes.reserve(sets.size());
    for (const auto& [path, value] : sets) {
      const Path relative(path.begin() + listenKeys, path.end());
      if (held.former) keepFormer(*held.former, Path(relative.begin() + 1, relative.end()), tree::at(*listen->cache, relative));
      writes.emplace_back(Path(path.begin() + static_cast<std::ptrdiff_t>(at_.size()), path.end()), *value);
    }
    const auto touched =
        tree::setBelowAt(*listen->cache, Path(at_.begin() + listenKeys, at_.end()), std::move(writes)).changes;
    held.changed = held.changed || !touched.added.empty() || !touched.removed.empty() || !touched.changed.empty();
  }
}

std::vector<ListensAboveMerge::Change> ListensAboveMerge::end() {
  std::vector<Change> out;
  for (auto& held : held_) {
    Listen* listen = find(held);
    if (!listen) continue;
    const bool present = !tree::child(*listen->cache, held.child).is_null();
    Change change{listen, {}, std::make_shared<Json>(Json::object())};
    if (!held.present && present) {
      change.changes.added.push_back(held.child);
    } else if (held.present && !present) {
      change.changes.removed.push_back(held.child);
      if (held.former) (*change.removedFrom)[held.child] = formerValue(*held.former);
    } else if (present && held.changed) {
      change.changes.changed.push_back(held.child);
    } else {
      continue;
    }
    out.push_back(std::move(change));
  }
  held_.clear();
  return out;
}

}  // namespace platform::database
