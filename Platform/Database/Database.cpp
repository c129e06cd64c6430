#include "Platform/Database/Database.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Database/Connection.h"
#include "Platform/Database/Endpoint.h"
#include "Platform/Database/EventQueue.h"
#include "Platform/Database/KeyOrder.h"
#include "Platform/Database/Listen.h"
#include "Platform/Database/ListensAboveMerge.h"
#include "Platform/Database/PushKeyGenerator.h"
#include "Platform/Database/ReleasedValues.h"
#include "Platform/Database/SlicedMerge.h"
#include "Platform/Database/Tree.h"
#include "Platform/Database/WebSocketTransport.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/SlicedWork.h"

namespace platform::database {

using foundation::JsonAccess;
using runtime::Log;
using runtime::RunLoop;
using tree::Json;

namespace {

// A listen's cached value (see Listen).
using Document = std::shared_ptr<Json>;

using Events = EventQueue::Events;

std::optional<std::string> lastKey(const Path& path) {
  if (path.empty()) return std::nullopt;
  return path.back();
}

Path relativePath(const Path& from, const Path& to) { return Path(to.begin() + from.size(), to.end()); }

}  // namespace

struct Database::State {
  Database* owner = nullptr;
  std::unique_ptr<Connection> connection;
  std::map<std::string, Listen> listens;
  std::uint64_t nextObserverId = 1;
  std::uint64_t nextListenTag = 1;
  PushKeyGenerator pushKeys;
  // Values no longer kept, let go once the events reading them are delivered.
  ReleasedValues released;
  // A long merge being applied: the connection's next messages wait till it is done.
  std::unique_ptr<SlicedMerge> merging;
  // The listens above its location that hold a value: each hears the merge once, at its end.
  std::optional<ListensAboveMerge> above;

  EventQueue events{[this](const std::string& key, std::uint64_t id) { return callbackOf(key, id); },
                    [this] { return std::shared_ptr<const void>(owner->shared_from_this()); },
                    [this] { allDelivered(); }};
  // The slices of a long merge, applied a turn each.
  runtime::SlicedWork slices{Database::kMergeChildrenPerTurn, [this](std::size_t most) {
                               if (merging) applyMergeSlice(most);
                               return false;  // the next slice goes once this one's events were delivered
                             }};

  Listen* find(const std::string& key) {
    auto found = listens.find(key);
    return found == listens.end() ? nullptr : &found->second;
  }

  // The locally kept value of a path under ".info".
  Json infoValue(const Path& path) const {
    Json info = {{"connected", connection && connection->isReady()}};
    return tree::at(info, Path(path.begin() + 1, path.end()));
  }

  // Asks the server for a listen's value and changes, once per connection.
  void sendListen(Listen& listen) {
    if (listen.awaitingAnswer) return;
    listen.awaitingAnswer = true;
    std::string key = pathText(listen.path);
    std::uint64_t tag = listen.tag;
    connection->send("q", {{"p", key}, {"h", ""}}, [this, key, tag](const std::string& status, const Json&) {
      Listen* current = find(key);
      if (!current || current->tag != tag) return;
      current->awaitingAnswer = false;
      if (status != "ok") {
        Log::line("Database: listening at " + foundation::oneLineText(key) +
                  " was refused: " + foundation::oneLineText(status));
        endListen(key, status);
        return;
      }
      if (!current->cache) update(*current, std::make_shared<Json>());
    });
  }

  // Ends a listen and its observers, each told `reason`.
  void endListen(const std::string& key, const std::string& reason) {
    auto ended = std::move(find(key)->observers);
    listens.erase(key);
    auto keepAlive = owner->shared_from_this();
    for (auto& observer : ended) {
      if (observer.cancel) observer.cancel(reason);
    }
  }

  // A push refused for its length: the listens it reaches would keep a value the server no longer
  // holds, and listening there again would bring it again. They end, and the server is told.
  void refusedPush(const std::string& where) {
    const Path at = parsePath(where);
    std::vector<std::string> ended;
    for (const auto& [key, listen] : listens) {
      if (!isInfoPath(listen.path) && reaches(at, listen)) ended.push_back(key);
    }
    Log::line(Transport::tooLongLine() + ": a data push at " + foundation::quotedLogText(pathText(at)) +
              (ended.empty() ? std::string() : "; listening there ends"));
    auto keepAlive = owner->shared_from_this();
    for (const auto& key : ended) {
      if (!find(key)) continue;  // a cancel callback removed it
      connection->send("n", {{"p", key}});
      endListen(key, "too_big");
    }
  }

  // Replaces a listen's cache and delivers what changed to its primed observers.
  void update(Listen& listen, Document next) {
    auto keepAlive = owner->shared_from_this();  // a callback may let the database go
    Document previous = std::exchange(listen.cache, next);
    std::vector<Events> deliveries;
    collect(listen, previous, next, deliveries);
    deliver(deliveries);
    retire(std::move(previous));
  }

  // The events of a listen whose whole value was replaced: every child is compared.
  void collect(Listen& listen, const Document& previous, const Document& next, std::vector<Events>& out) {
    if (!previous) {
      // First value: every observer starts now, children first as added.
      for (auto& observer : listen.observers) observer.primed = true;
      report(listen, {{}, tree::childKeys(*next), {}}, nullptr, next, out);
      return;
    }
    if (*previous == *next) return;
    report(listen, tree::diffChildren(*previous, *next), previous, next, out);
  }

  // The events of one change to a listen, for its primed observers: removed children (read from
  // `removedFrom`), added, changed, then the value.
  void report(Listen& listen, tree::ChildChanges changes, const Document& removedFrom, const Document& next,
              std::vector<Events>& out) {
    auto key = std::make_shared<const std::string>(pathText(listen.path));
    auto each = [&](EventType type, const Document& document, std::vector<std::string> children) {
      auto ids = primedObservers(listen, type);
      if (ids.empty() || children.empty()) return;
      out.push_back({key, std::move(ids), document, std::move(children), false, std::nullopt, 0, 0});
    };
    each(EventType::childRemoved, removedFrom, std::move(changes.removed));
    each(EventType::childAdded, next, std::move(changes.added));
    each(EventType::childChanged, next, std::move(changes.changed));
    valueEvents(listen, key, out);
  }

  static std::vector<std::uint64_t> primedObservers(const Listen& listen, EventType type) {
    std::vector<std::uint64_t> ids;
    for (const auto& observer : listen.observers) {
      if (observer.type == type && observer.primed) ids.push_back(observer.id);
    }
    return ids;
  }

  // The value event of a listen's cache, for its primed value observers.
  static void valueEvents(Listen& listen, const std::shared_ptr<const std::string>& key, std::vector<Events>& out) {
    auto ids = primedObservers(listen, EventType::value);
    if (!ids.empty()) out.push_back({key, std::move(ids), listen.cache, {}, true, lastKey(listen.path), 0, 0});
  }

  // Writes below a listen with a known value change its cache in place (a copy first while a
  // snapshot still shares it), and only the children they touch are compared.
  void patch(Listen& listen, std::vector<std::pair<Path, Json>> writes, std::vector<Events>& out) {
    if (listen.cache.use_count() > 1) listen.cache = std::make_shared<Json>(*listen.cache);
    auto touched = tree::setBelow(*listen.cache, std::move(writes));
    auto& changes = touched.changes;
    if (changes.removed.empty() && changes.added.empty() && changes.changed.empty()) return;
    report(listen, std::move(changes), std::make_shared<Json>(std::move(touched.removedValues)), listen.cache, out);
  }

  // Events are made once every cache is up to date, and queued behind those still waiting.
  void deliver(std::vector<Events>& deliveries) { events.deliver(deliveries); }

  // The callback of an observer whose event's turn came; nothing when its listen is gone.
  std::optional<std::shared_ptr<Reference::Callback>> callbackOf(const std::string& key, std::uint64_t observerId) {
    Listen* listen = find(key);
    if (!listen) return std::nullopt;
    for (auto& observer : listen->observers) {
      if (observer.id == observerId) return observer.callback;
    }
    return nullptr;
  }

  // Every event was delivered: the values they read go, and the merge under way or the next
  // messages go on.
  void allDelivered() {
    released.letGo();
    delivered();
  }

  // A value the client no longer keeps: let go once the events still reading it are delivered.
  void retire(Document document) {
    released.hold(std::move(document));
    if (!events.isDelivering()) released.letGo();
  }

  // The starting events of one observer that joined a listen whose value is known.
  void prime(const std::string& key, std::uint64_t observerId) {
    Listen* listen = find(key);
    if (!listen || !listen->cache) return;
    if (merging && !isInfoPath(listen->path)) {
      // It starts from the merge's result.
      merging->primes.emplace_back(key, observerId);
      return;
    }
    std::vector<Events> deliveries;
    auto sharedKey = std::make_shared<const std::string>(key);
    for (auto& observer : listen->observers) {
      if (observer.id != observerId || observer.primed) continue;
      observer.primed = true;
      const Document& document = listen->cache;
      if (observer.type == EventType::value) {
        deliveries.push_back({sharedKey, {observerId}, document, {}, true, lastKey(listen->path), 0, 0});
      } else if (observer.type == EventType::childAdded) {
        auto children = tree::childKeys(*document);
        if (!children.empty())
          deliveries.push_back({sharedKey, {observerId}, document, std::move(children), false, std::nullopt, 0, 0});
      }
    }
    deliver(deliveries);
  }

  void connectionReady() {
    for (auto& [key, listen] : listens) {
      if (!isInfoPath(listen.path)) sendListen(listen);
    }
    refreshInfo();
  }

  // The requests of the connection that ended go unanswered.
  void connectionLost() {
    for (auto& entry : listens) entry.second.awaitingAnswer = false;
    refreshInfo();
  }

  void refreshInfo() {
    std::vector<Events> deliveries;
    for (auto& [key, listen] : listens) {
      if (!isInfoPath(listen.path)) continue;
      auto next = std::make_shared<Json>(infoValue(listen.path));
      Document previous = std::exchange(listen.cache, next);
      collect(listen, previous, next, deliveries);
    }
    deliver(deliveries);
  }

  // A data push: "d" replaces the value at its path, "m" sets each of its children. A merge of
  // more children than one turn applies goes a slice a turn (`applyMergeSlice`), and so does a
  // whole value that changes that many (`longReplacement`).
  void pushed(std::string_view action, Json& body) {
    if (!body.is_object() || !body.contains("p") || !body["p"].is_string() || !body.contains("d")) {
      Log::line("Database: unreadable data push from the server: " +
                foundation::oneLineText(body.dump(-1, ' ', false, Json::error_handler_t::replace)));
      return;
    }
    const std::string& where = body["p"].get_ref<const std::string&>();
    Json& data = body["d"];
    if (!withinDepth(action, where, data)) {
      Log::line("Database: refused a data push from the server whose path and data nest deeper than " +
                std::to_string(foundation::kMaxJsonDepth) + " levels");
      return;
    }
    Path at = parsePath(where);
    std::vector<Events> deliveries;
    std::vector<Document> replaced;
    auto keepAlive = owner->shared_from_this();  // a callback may let the database go
    if (action == "d") {
      if (auto merge = longReplacement(at, data)) {
        startMerge(std::move(merge));
        return;
      }
      std::vector<std::pair<Path, Json*>> sets;
      sets.emplace_back(std::move(at), &data);
      apply(sets, deliveries, replaced);
    } else if (action == "m" && data.is_object()) {
      auto merge = std::make_unique<SlicedMerge>(std::move(at), std::move(data));
      if (merge->size() > Database::kMergeChildrenPerTurn) {
        startMerge(std::move(merge));
        return;
      }
      auto sets = merge->sets(merge->size());
      apply(sets, deliveries, replaced);
    } else {
      return;
    }
    deliver(deliveries);
    for (auto& document : replaced) retire(std::move(document));
  }

  // A whole value at `at` that changes more children than one turn applies, as a merge (see
  // `SlicedMerge::longReplacement`). Listens at `at` still waiting for their first value start
  // from none, their observers hearing each child added, then the value, as from the whole.
  std::unique_ptr<SlicedMerge> longReplacement(const Path& at, Json& data) {
    std::vector<SlicedMerge::Held> held;
    for (const auto& [key, listen] : listens) {
      if (isInfoPath(listen.path)) continue;
      const bool holdsAt = isAncestorOrSelf(listen.path, at);
      held.push_back(
          {&listen.path, holdsAt && listen.cache ? &tree::at(*listen.cache, relativePath(listen.path, at)) : nullptr});
    }
    auto merge = SlicedMerge::longReplacement(at, data, held, Database::kMergeChildrenPerTurn);
    if (!merge) return nullptr;
    for (auto& [key, listen] : listens) {
      if (isInfoPath(listen.path) || listen.cache || listen.path != at) continue;
      listen.cache = std::make_shared<Json>();
      for (auto& observer : listen.observers) observer.primed = true;
      merge->changed.push_back(key);
    }
    return merge;
  }

  void startMerge(std::unique_ptr<SlicedMerge> merge) {
    merging = std::move(merge);
    above.emplace(listens, merging->where());
    slices.runNow();
  }

  // Applies the next slice of the merge under way. Its child events go as usual; the value events
  // wait for the last slice, so that value observers hear the merge's result once. Observers that
  // joined meanwhile start once it is done. The next slice goes once the events of this one were
  // delivered.
  void applyMergeSlice(std::size_t most) {
    auto keepAlive = owner->shared_from_this();
    auto sets = merging->sets(most);
    std::vector<Events> deliveries;
    std::vector<Document> replaced;
    above->apply(sets);
    apply(sets, deliveries, replaced);
    merging->applied();
    for (const auto& events : deliveries) {
      auto& changed = merging->changed;
      if (events.whole && std::find(changed.begin(), changed.end(), *events.listenKey) == changed.end())
        changed.push_back(*events.listenKey);
    }
    std::erase_if(deliveries, [](const Events& events) { return events.whole; });
    std::vector<std::pair<std::string, std::uint64_t>> primes;
    if (merging->done()) {
      for (const auto& key : merging->changed) {
        Listen* listen = find(key);
        if (listen && listen->cache) valueEvents(*listen, std::make_shared<const std::string>(key), deliveries);
      }
      for (auto& change : above->end()) {
        report(*change.listen, std::move(change.changes), change.removedFrom, change.listen->cache, deliveries);
        retire(std::move(change.removedFrom));
      }
      above.reset();
      primes = std::move(merging->primes);
      merging.reset();
    }
    deliver(deliveries);
    for (auto& document : replaced) retire(std::move(document));
    for (const auto& [key, id] : primes) prime(key, id);
    if (!events.isDelivering()) delivered();
  }

  // The events waiting were delivered: the merge under way goes on, or the next messages.
  void delivered() {
    if (merging) {
      slices.schedule();
    } else if (connection) {
      connection->resume();
    }
  }

  // Applies sets (each a path and its value, which may be taken) to every listen they reach,
  // collecting the events and the values no longer kept.
  void apply(std::vector<std::pair<Path, Json*>>& sets, std::vector<Events>& deliveries,
             std::vector<Document>& replaced) {
    // Each set's value is copied into every listen it reaches but the last, which takes it.
    std::vector<std::size_t> readers(sets.size(), 0);
    for (auto& [key, listen] : listens) {
      if (isInfoPath(listen.path) || (above && above->holds(listen))) continue;
      for (std::size_t i = 0; i < sets.size(); ++i) {
        if (reaches(sets[i].first, listen)) ++readers[i];
      }
    }
    for (auto& entry : listens) {
      auto& listen = entry.second;
      if (isInfoPath(listen.path) || (above && above->holds(listen))) continue;
      auto take = [&](std::size_t i) { return --readers[i] == 0 ? std::move(*sets[i].second) : Json(*sets[i].second); };
      bool replaces = std::any_of(sets.begin(), sets.end(),
                                  [&](const auto& set) { return isAncestorOrSelf(set.first, listen.path); });
      if (!replaces) {
        std::vector<std::pair<Path, Json>> below;
        for (std::size_t i = 0; i < sets.size(); ++i) {
          if (reaches(sets[i].first, listen)) below.emplace_back(relativePath(listen.path, sets[i].first), take(i));
        }
        // Below the listen: only meaningful on top of a known value.
        if (!below.empty() && listen.cache) patch(listen, std::move(below), deliveries);
        continue;
      }
      // The value the last set at or above the listen gives it, then the sets below it after that
      // one, which join it in one pass whatever their key order.
      std::optional<Json> next;
      std::vector<std::pair<Path, Json>> below;
      for (std::size_t i = 0; i < sets.size(); ++i) {
        const Path& path = sets[i].first;
        if (!reaches(path, listen)) continue;
        if (isAncestorOrSelf(path, listen.path)) {
          Path inside = relativePath(path, listen.path);
          bool last = --readers[i] == 0;
          next = last && inside.empty() ? std::move(*sets[i].second) : Json(tree::at(*sets[i].second, inside));
          tree::normalize(*next);
          below.clear();
        } else {
          Json value = take(i);
          if (!next && !listen.cache) continue;
          if (!next) next = *listen.cache;
          below.emplace_back(relativePath(listen.path, path), std::move(value));
        }
      }
      tree::storeBelow(*next, std::move(below));
      auto document = std::make_shared<Json>(std::move(*next));
      Document previous = std::exchange(listen.cache, document);
      collect(listen, previous, document, deliveries);
      replaced.push_back(std::move(previous));
    }
  }

  // Whether every value of a push lies at most `kMaxJsonDepth` levels below the root, counting
  // the keys of its path: the message's own nesting is bounded before it is read, its path (and
  // each key of a merge, itself a path) is not. The data of a message read within that bound lie
  // `kLevelsAboveData` levels down in it, so they are walked (all of them: tens of milliseconds
  // for a channel's answer) only when the keys may take them past it.
  static constexpr std::size_t kLevelsAboveData = 3;  // the message, its "d" and its "b"
  static bool withinDepth(std::string_view action, const std::string& where, const Json& data) {
    const auto limit = static_cast<std::size_t>(foundation::kMaxJsonDepth);
    const std::size_t deepest = limit - kLevelsAboveData;
    const std::size_t keys = keyCount(where);
    if (action != "m" || !data.is_object()) return keys + deepest <= limit || keys + tree::depth(data) <= limit;
    for (auto it = data.begin(); it != data.end(); ++it) {
      const std::size_t childKeys = keys + keyCount(it.key());
      if (childKeys + deepest - 1 > limit && childKeys + tree::depth(it.value()) > limit) return false;
    }
    return true;
  }

  // Whether a write at `path` changes what `listen` holds.
  static bool reaches(const Path& path, const Listen& listen) {
    return isAncestorOrSelf(path, listen.path) || isAncestorOrSelf(listen.path, path);
  }
};

std::shared_ptr<Database> Database::open(std::string_view url, TransportFactory transports) {
  auto endpoint = Endpoint::parse(url);
  if (!endpoint) {
    Log::line("Database: cannot use the database URL " + foundation::quotedLogText(url));
    return nullptr;
  }
  auto database = std::make_shared<Database>(Key{}, std::make_unique<State>());
  State* state = database->state_.get();
  state->owner = database.get();
  Connection::Callbacks callbacks;
  callbacks.ready = [state] { state->connectionReady(); };
  callbacks.lost = [state] { state->connectionLost(); };
  callbacks.pushed = [state](std::string_view action, Json& body) { state->pushed(action, body); };
  callbacks.busy = [state] { return state->events.isDelivering() || state->merging; };
  callbacks.refusedPush = [state](const std::string& path) { state->refusedPush(path); };
  state->connection = std::make_unique<Connection>(
      *endpoint, transports ? std::move(transports) : webSocketTransportFactory(), std::move(callbacks));
  state->connection->start();
  return database;
}

Database::Database(Key, std::unique_ptr<State> state) : state_(std::move(state)) {}

Database::~Database() = default;

Reference Database::root() { return Reference(weak_from_this(), {}, true); }

Reference::ObserverHandle Database::observe(const Path& path, EventType type, Reference::Callback callback,
                                            Reference::Cancel cancel) {
  std::string key = pathText(path);
  auto [it, created] = state_->listens.try_emplace(key);
  Listen& listen = it->second;
  std::uint64_t id = state_->nextObserverId++;
  listen.observers.push_back({id, type, std::make_shared<Reference::Callback>(std::move(callback)), std::move(cancel)});
  if (created) {
    listen.path = path;
    listen.tag = state_->nextListenTag++;
    if (isInfoPath(path)) {
      listen.cache = std::make_shared<Json>(state_->infoValue(path));
    } else if (state_->connection->isReady()) {
      state_->sendListen(listen);
    }
  }
  if (listen.cache) {
    std::weak_ptr<Database> weak = weak_from_this();
    RunLoop::main().post([weak, key, id] {
      if (auto database = weak.lock()) database->state_->prime(key, id);
    });
  }
  return id;
}

void Database::removeAllObservers(const Path& path) {
  std::string key = pathText(path);
  auto found = state_->listens.find(key);
  if (found == state_->listens.end()) return;
  Document cache = std::move(found->second.cache);
  state_->listens.erase(found);
  state_->retire(std::move(cache));
  if (!isInfoPath(path)) state_->connection->send("n", {{"p", key}});
}

void Database::removeObserver(Reference::ObserverHandle handle) {
  for (auto it = state_->listens.begin(); it != state_->listens.end(); ++it) {
    auto& observers = it->second.observers;
    auto found = std::find_if(observers.begin(), observers.end(), [&](const Observer& o) { return o.id == handle; });
    if (found == observers.end()) continue;
    observers.erase(found);
    if (observers.empty()) {
      const Path path = it->second.path;  // the listen goes
      removeAllObservers(path);
    }
    return;
  }
}

void Database::write(const Path& path, const foundation::JsonValue& value) {
  state_->connection->sendWrite("p", {{"p", pathText(path)}, {"d", JsonAccess::json(value)}});
}

void Database::update(const Path& path, const foundation::JsonValue& values) {
  state_->connection->sendWrite("m", {{"p", pathText(path)}, {"d", JsonAccess::json(values)}});
}

void Database::onDisconnectWrite(const Path& path, const foundation::JsonValue& value) {
  state_->connection->sendWrite("o", {{"p", pathText(path)}, {"d", JsonAccess::json(value)}});
}

void Database::cancelDisconnect(const Path& path) {
  state_->connection->sendWrite("oc", {{"p", pathText(path)}, {"d", nullptr}});
}

std::string Database::nextPushKey() {
  const double milliseconds = std::floor(runtime::RunLoop::main().wallTime() * 1000.0);
  return state_->pushKeys.next(static_cast<std::int64_t>(milliseconds));
}

}  // namespace platform::database
