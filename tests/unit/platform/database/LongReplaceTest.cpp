#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "unit/platform/database/DatabaseFixture.h"

namespace otvtest {
namespace {

std::string recordKey(char letter, int index) {
  char key[16];
  std::snprintf(key, sizeof key, "%c%05d", letter, index);
  return key;
}

/// `count` records keyed `letter`00000, `letter`00001, ... from `first`, each {"n": i + shift}.
json records(char letter, int count, int first = 0, int shift = 0) {
  json out = json::object();
  for (int i = first; i < first + count; ++i) out[recordKey(letter, i)] = {{"n", i + shift}};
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
// long merge: the root's listen sees /feed a slice a turn, each slice at most
// `kMergeChildrenPerTurn` children away from the one before; the removals and additions come in
// key order, the value once, and the message after it after it. Applied whole, it held one turn
// for about 0.3 s, and a million children would have held it for seconds.
TEST_F(LongReplaceTest, AWholeValueOfManyChildrenIsAppliedABoundedSliceATurn) {
  constexpr int kRecords = 60000;
  std::vector<Seen> seen;
  watch("feed", kAllEvents, seen);
  std::vector<std::pair<int, std::size_t>> feedSizes;
  int turn = 0;
  for (auto type : {EventType::childAdded, EventType::childChanged, EventType::childRemoved}) {
    database->root().observe(type, [&, type](const DataSnapshot& snapshot) {
      if (snapshot.key() != "feed") return;
      const std::size_t size = type == EventType::childRemoved ? 0 : foundation::JsonAccess::json(snapshot.value()).size();
      feedSizes.push_back({turn, size});
    });
  }
  loop->runPending();
  push("/", {{"feed", records('k', kRecords)}});
  loop->runPending();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords) + 1);
  seen.clear();
  feedSizes.clear();

  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed"}, {"d", records('p', kRecords)}}}}}}.dump());
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed/late"}, {"d", 1}}}}}}.dump());
  while (loop->runOne()) ++turn;

  ASSERT_GE(feedSizes.size(), 2 * static_cast<std::size_t>(kRecords) / Database::kMergeChildrenPerTurn);
  std::size_t held = kRecords;
  for (std::size_t i = 0; i < feedSizes.size(); ++i) {
    SCOPED_TRACE(i);
    const std::size_t now = feedSizes[i].second;
    EXPECT_LE(now > held ? now - held : held - now, Database::kMergeChildrenPerTurn);
    if (i > 0) {
      EXPECT_GT(feedSizes[i].first, feedSizes[i - 1].first) << "one slice a turn";
    }
    held = now;
  }
  std::vector<Seen> expected;
  for (int i = 0; i < kRecords; ++i) expected.push_back({"removed", recordKey('k', i), {{"n", i}}});
  for (int i = 0; i < kRecords; ++i) expected.push_back({"added", recordKey('p', i), {{"n", i}}});
  expected.push_back({"value", "feed", records('p', kRecords)});
  expected.push_back({"added", "late", 1});
  json withLate = records('p', kRecords);
  withLate["late"] = 1;
  expected.push_back({"value", "feed", withLate});
  EXPECT_EQ(seen, expected);
}

// Whatever listens where, a long whole value leaves every listen as the value applied whole
// would: its value heard once, and child events that turn what it held into it. The root's
// listen tells whether it went over turns (it hears /feed once a slice).
TEST_F(LongReplaceTest, EveryListenEndsAsTheWholeValueWouldLeaveIt) {
  constexpr int kHeld = 3000;
  static_assert(kHeld > Database::kMergeChildrenPerTurn);
  json numbered = json::object();
  for (int i = 0; i < kHeld; ++i) numbered[std::to_string(i)] = {{"n", i}};
  json keptAndChanged = records('k', kHeld - 1000, 1000, 7);
  keptAndChanged["k02000"] = {{"n", 2000}};
  json everyOther = json::object();
  for (int i = 0; i < kHeld; i += 2) everyOther[recordKey('k', i)] = {{"n", i}};
  everyOther["k00001x"] = 1;
  struct Case {
    const char* name;
    std::vector<std::string> cached;   // listens that hold a value before the replace
    std::vector<std::string> waiting;  // listens that are still waiting for their first value
    json replacement;
    bool sliced;
    // Whether the root listens too (it knows every child of /feed, and tells the slices).
    bool root = true;
  };
  const std::vector<Case> cases = {
      {"new records in place of the held ones",
       {"feed", "feed/k00001", "feed/k00002/n"}, {}, records('p', kHeld), true},
      {"some kept, some changed, some gone", {"feed", "feed/k01500", "feed/k00010", "feed/k02000"}, {},
       keptAndChanged, true},
      {"every other one kept, removals and children interleaved", {"feed", "feed/k00003", "feed/k00001x"}, {},
       everyOther, true},
      {"null removes them all", {"feed", "feed/k00001"}, {}, nullptr, true},
      {"a listen waiting for its first value hears each child added, then the value", {},
       {"feed", "feed/p00005"}, records('p', kHeld), true},
      {"a listen waiting for its first value hears null once", {}, {"feed"}, nullptr, true},
      {"children keyed by number may read as a list: applied whole", {"feed"}, {}, numbered, false},
      {"listens below only: the children they hold are removed", {"feed/k00001", "feed/k00002/n"}, {},
       records('p', kHeld), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reopen();
    const json before = {{"feed", records('k', kHeld)}, {"other", 1}};
    std::map<std::string, std::vector<Seen>> heard;
    std::vector<std::string> paths = c.cached;
    paths.insert(paths.end(), c.waiting.begin(), c.waiting.end());
    int rootReports = 0;
    if (c.root) {
      for (auto type : {EventType::childChanged, EventType::childRemoved}) {
        database->root().observe(type, [&](const DataSnapshot& snapshot) {
          if (snapshot.key() == "feed") ++rootReports;
        });
      }
    }
    for (const auto& path : c.cached) watch(path, kAllEvents, heard[path]);
    loop->runPending();
    push("/", before);
    for (const auto& path : c.cached) {
      const auto pointer = json::json_pointer("/" + path);
      push("/" + path, before.contains(pointer) ? before.at(pointer) : json(nullptr));
    }
    for (const auto& path : c.waiting) watch(path, kAllEvents, heard[path]);
    loop->runPending();
    rootReports = 0;
    std::map<std::string, json> held;
    for (const auto& path : paths) {
      held[path] = heard[path].empty() ? json(nullptr) : heard[path].back().value;
      heard[path].clear();
    }

    push("/feed", c.replacement);
    runTurns();

    if (c.root) {
      EXPECT_EQ(rootReports > 1, c.sliced) << rootReports << " reports of /feed at the root";
    }
    json after = before;
    after["feed"] = c.replacement;
    if (after["feed"].is_null()) after.erase("feed");
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      const auto pointer = json::json_pointer("/" + path);
      const json expected = after.contains(pointer) ? after.at(pointer) : json(nullptr);
      json children = byKey(held[path]);
      int values = 0;
      json last;
      for (const auto& event : heard[path]) {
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
      const bool first = std::find(c.waiting.begin(), c.waiting.end(), path) != c.waiting.end();
      if (!first && held[path] == expected) {
        EXPECT_EQ(values, 0) << "nothing changed here";
        continue;
      }
      EXPECT_EQ(values, 1);
      EXPECT_EQ(byKey(last), byKey(expected));
      EXPECT_EQ(last.is_null(), expected.is_null());
      EXPECT_EQ(children, byKey(expected));
    }
  }
}

}  // namespace
}  // namespace otvtest
