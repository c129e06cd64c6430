#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "unit/platform/database/DatabaseFixture.h"

namespace otvtest {
namespace {

/// `count` records keyed `letter`00000, `letter`00001, ... from `first`, each {"n": i + shift}.
json records(char letter, int count, int first = 0, int shift = 0) {
  json out = json::object();
  for (int i = first; i < first + count; ++i) out[numberedKey(letter, i)] = {{"n", i + shift}};
  return out;
}

/// A value's children by key, a list's by index: how child events name them.
json byKey(const json& value) {
  if (!value.is_array()) return value.is_object() ? value : json::object();
  json out = json::object();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_null()) out[std::to_string(i)] = value[i];
  }
  return out;
}

class LongReplaceTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    hello();
  }

  /// A new client on a new socket, the one before gone.
  void reopen() {
    database.reset();
    loop->runPending();
    SetUp();
  }

  /// Runs queued tasks one per turn until none is left; how many turns ran.
  int runTurns() {
    int turns = 0;
    while (loop->runOne()) ++turns;
    return turns;
  }
};

// A whole value at /feed of 60,000 new records in place of the 60,000 held goes over turns like a
// long merge: a listen at /feed/k00000, whose removal is in the first slice, hears its child "n"
// removed after at most `kMergeChildrenPerTurn` of /feed's events, not after all 120,000 of them; the removals and
// additions come in key order, the value once, and the message after it after it. Applied whole,
// it held one turn for about 0.3 s, and a million children would have held it for seconds.
TEST_F(LongReplaceTest, AWholeValueOfManyChildrenIsAppliedABoundedSliceATurn) {
  constexpr int kRecords = 60000;
  std::vector<Seen> seen;
  watch("feed", kAllEvents, seen);
  // Its child events come with the slice that makes them; value events wait for the last slice.
  database->root().child("feed/k00000").observe(EventType::childRemoved, [&](const DataSnapshot& snapshot) {
    seen.push_back({"probe", snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())});
  });
  loop->runPending();
  push("/", {{"feed", records('k', kRecords)}});
  loop->runPending();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords) + 1);
  seen.clear();

  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed"}, {"d", records('p', kRecords)}}}}}}.dump());
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed/late"}, {"d", 1}}}}}}.dump());
  runTurns();

  const auto probe = std::find(seen.begin(), seen.end(), Seen{"probe", "n", 0});
  ASSERT_NE(probe, seen.end());
  EXPECT_LE(static_cast<std::size_t>(probe - seen.begin()), Database::kMergeChildrenPerTurn);
  seen.erase(probe);
  std::vector<Seen> expected;
  for (int i = 0; i < kRecords; ++i) expected.push_back({"removed", numberedKey('k', i), {{"n", i}}});
  for (int i = 0; i < kRecords; ++i) expected.push_back({"added", numberedKey('p', i), {{"n", i}}});
  expected.push_back({"value", "feed", records('p', kRecords)});
  expected.push_back({"added", "late", 1});
  json withLate = records('p', kRecords);
  withLate["late"] = 1;
  expected.push_back({"value", "feed", withLate});
  EXPECT_EQ(seen, expected);
}

// Whatever listens where, a long whole value leaves every listen as the value applied whole
// would: its value heard once, and child events that turn what it held into it. A listen at a
// child that changes early in key order tells whether it went over turns: it hears its change
// after at most a slice of other events. A listen above the value that holds one keeps it whole,
// never shown half written (a record of 50,000 keys was heard 50 times, growing, then shrinking).
TEST_F(LongReplaceTest, EveryListenEndsAsTheWholeValueWouldLeaveIt) {
  // Applied whole, each sliced case puts more than a slice's worth of /feed's events before the
  // probe's: every other record removed is half of them.
  constexpr int kHeld = 2 * static_cast<int>(Database::kMergeChildrenPerTurn) + 1000;
  json numbered = json::object();
  for (int i = 0; i < kHeld; ++i) numbered[std::to_string(i)] = {{"n", i}};
  json keptAndChanged = records('k', kHeld - 1000, 1000, 7);
  keptAndChanged["k02000"] = {{"n", 2000}};
  json everyOther = json::object();
  for (int i = 0; i < kHeld; i += 2) everyOther[numberedKey('k', i)] = {{"n", i}};
  everyOther["k00001x"] = 1;
  struct Case {
    const char* name;
    std::vector<std::string> cached;   // listens that hold a value before the replace ("" the root)
    std::vector<std::string> waiting;  // listens that are still waiting for their first value
    json replacement;
    // A listen at a child that changes in the first slice, and whether the value went over turns
    // (nothing: the probe cannot tell, too few events coming before it when applied whole).
    std::string probe;
    std::optional<bool> sliced;
  };
  const std::vector<Case> cases = {
      {"new records in place of the held ones", {"feed", "feed/k00001", "feed/k00002/n"}, {}, records('p', kHeld),
       "feed/k00000", true},
      {"some kept, some changed, some gone", {"feed", "feed/k01500", "feed/k00010", "feed/k02000"}, {},
       keptAndChanged, "feed/k00000", true},
      {"every other one kept, removals and children interleaved", {"feed", "feed/k00003", "feed/k00001x"}, {},
       everyOther, "feed/k00001", true},
      {"null removes them all", {"feed", "feed/k00001"}, {}, nullptr, "feed/k00000", true},
      {"a listen waiting for its first value hears each child added, then the value", {}, {"feed", "feed/p00005"},
       records('p', kHeld), "feed/p00000", true},
      {"a listen waiting for its first value hears null once", {}, {"feed"}, nullptr, "", std::nullopt},
      {"children keyed by number may read as a list: applied whole", {"feed"}, {}, numbered, "feed/k00000", false},
      {"listens below only: the children they hold are removed", {"feed/k00001", "feed/k00002/n"}, {},
       records('p', kHeld), "feed/k00000", std::nullopt},
      {"a listen above that holds the value: applied whole", {"", "feed"}, {}, records('p', kHeld), "feed/k00000",
       false},
  };
  const auto pointer = [](const std::string& path) { return json::json_pointer(path.empty() ? "" : "/" + path); };
  const auto at = [&](const std::string& path) { return path.empty() ? database->root() : database->root().child(path); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reopen();
    const json before = {{"feed", records('k', kHeld)}, {"other", 1}};
    // Every event of every listen, in the order heard, each with its listen's path.
    std::vector<std::pair<std::string, Seen>> heard;
    std::vector<std::string> paths = c.cached;
    paths.insert(paths.end(), c.waiting.begin(), c.waiting.end());
    if (!c.probe.empty()) paths.push_back(c.probe);
    const auto listen = [&](const std::string& path) {
      for (auto type : kAllEvents) {
        at(path).observe(type, [&heard, path, type](const DataSnapshot& snapshot) {
          heard.push_back({path, {eventName(type), snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())}});
        });
      }
    };
    std::vector<std::string> first = c.cached;
    if (!c.probe.empty()) first.push_back(c.probe);
    for (const auto& path : first) listen(path);
    loop->runPending();
    push("/", before);
    for (const auto& path : first) push("/" + path, before.contains(pointer(path)) ? before.at(pointer(path)) : json(nullptr));
    for (const auto& path : c.waiting) listen(path);
    loop->runPending();
    std::map<std::string, json> held;
    for (const auto& [path, event] : heard) {
      if (event.event == "value") held[path] = event.value;
    }
    heard.clear();

    push("/feed", c.replacement);
    runTurns();

    if (c.sliced) {
      const auto probe = std::find_if(heard.begin(), heard.end(), [&](const auto& entry) { return entry.first == c.probe; });
      ASSERT_NE(probe, heard.end());
      // Sliced, the first slice's events come first: at most `kMergeChildrenPerTurn` of /feed's
      // (no sliced case listens above /feed). Whole, all of /feed's come first: 2,502 to 10,001.
      EXPECT_EQ(probe - heard.begin() <= static_cast<std::ptrdiff_t>(Database::kMergeChildrenPerTurn), *c.sliced)
          << (probe - heard.begin()) << " events before the probe's";
    }
    json after = before;
    after["feed"] = c.replacement;
    if (after["feed"].is_null()) after.erase("feed");
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      const json expected = after.contains(pointer(path)) ? after.at(pointer(path)) : json(nullptr);
      // Replayed in a tree map: the events remove children from the front, one at a time.
      auto children = byKey(held.count(path) ? held[path] : json(nullptr)).get<std::map<std::string, json>>();
      int values = 0;
      json last;
      for (const auto& [where, event] : heard) {
        if (where != path) continue;
        if (event.event == "value") {
          ++values;
          last = event.value;
        } else if (event.event == "removed") {
          EXPECT_TRUE(children.contains(event.key)) << event;
          children.erase(event.key);
        } else {
          EXPECT_EQ(children.contains(event.key), event.event == "changed") << event;
          children[event.key] = event.value;
        }
      }
      const bool waiting = std::find(c.waiting.begin(), c.waiting.end(), path) != c.waiting.end();
      if (!waiting && held[path] == expected) {
        EXPECT_EQ(values, 0) << "nothing changed here";
        continue;
      }
      EXPECT_EQ(values, 1);
      EXPECT_EQ(byKey(last), byKey(expected));
      EXPECT_EQ(last.is_null(), expected.is_null());
      EXPECT_EQ(children, (byKey(expected).get<std::map<std::string, json>>()));
    }
  }
}

}  // namespace
}  // namespace otvtest
