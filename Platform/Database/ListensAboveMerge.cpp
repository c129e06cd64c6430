#include "Platform/Database/ListensAboveMerge.h"

#include <algorithm>

namespace platform::database {

using tree::Json;

ListensAboveMerge::ListensAboveMerge(std::map<std::string, Listen>& listens, const Path& at) : listens_(listens) {
  for (const auto& [key, listen] : listens) {
    if (isInfoPath(listen.path) || !listen.cache || listen.path.size() >= at.size() || !isAncestorOrSelf(listen.path, at))
      continue;
    const std::string& child = at[listen.path.size()];
    const bool removals = std::any_of(listen.observers.begin(), listen.observers.end(), [](const Observer& observer) {
      return observer.primed && observer.type == EventType::childRemoved;
    });
    held_.push_back({key, listen.tag, child, !tree::child(*listen.cache, child).is_null(), false,
                     removals ? std::optional<Json>(Json::object()) : std::nullopt});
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

void ListensAboveMerge::apply(const std::vector<std::pair<Path, Json*>>& sets) {
  for (auto& held : held_) {
    Listen* listen = find(held);
    if (!listen) continue;
    if (listen->cache.use_count() > 1) listen->cache = std::make_shared<Json>(*listen->cache);
    for (const auto& [path, value] : sets) {
      const Path relative(path.begin() + static_cast<std::ptrdiff_t>(listen->path.size()), path.end());
      Json replaced = tree::setAt(*listen->cache, relative, *value);
      if (!held.changed) held.changed = replaced != tree::at(*listen->cache, relative);
      if (!held.former || replaced.is_null()) continue;
      // Below the place of an earlier set's value, the former value is that one's.
      Json* node = &*held.former;
      for (std::size_t i = 1; node && i < relative.size(); ++i) {
        if (node->is_null()) *node = Json::object();
        node = node->is_object() ? &(*node)[relative[i]] : nullptr;
      }
      if (node && node->is_null()) *node = std::move(replaced);
    }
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
      if (held.former) {
        tree::normalize(*held.former);
        (*change.removedFrom)[held.child] = std::move(*held.former);
      }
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
