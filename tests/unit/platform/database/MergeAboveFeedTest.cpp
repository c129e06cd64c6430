#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "unit/platform/database/DatabaseFixture.h"

// A merge at a feed's parent that holds the feed itself and keys below it ("feed/<id>"): the
// listens at the feed, at a record of it and above it hear what the merge leaves, and the keys
// below join the feed in one pass whatever their order.
namespace otvtest {
namespace {

json feedRecord(const std::string& id, const std::string& name) { return {{"id", id}, {"name", name}, {"on", true}}; }

/// `count` records keyed `letter`00000, `letter`00001, ... every `step`th index, named `name`.
json feedRecords(char letter, int count, const std::string& name, int step = 1) {
  json out = json::object();
  for (int i = 0; i < count; ++i) out[numberedKey(letter, i * step)] = feedRecord(numberedKey(letter, i * step), name);
  return out;
}

/// What a merge at /ch whose keys are "feed" and "feed/..." leaves at /ch/feed, worked out from the
/// input alone: the feed's value when the merge holds one, then each key below it in the merge's
/// order (nulls remove, emptied records go), record by record in a std::map.
json mergedFeed(const json& before, const json& merge) {
  std::map<std::string, json> feed;
  const auto load = [&](const json& value) {
    feed.clear();
    if (value.is_object()) {
      for (const auto& [id, held] : value.items()) feed[id] = held;
    }
  };
  load(before);
  for (const auto& [key, value] : merge.items()) {
    if (key == "feed") {
      load(value);
      continue;
    }
    const std::string below = key.substr(std::string("feed/").size());
    const auto slash = below.find('/');
    const std::string id = below.substr(0, slash);
    if (slash == std::string::npos) {
      if (value.is_null()) {
        feed.erase(id);
      } else {
        feed[id] = value;
      }
      continue;
    }
    const std::string member = below.substr(slash + 1);
    json& held = feed[id];
    if (!held.is_object()) held = json::object();
    if (value.is_null()) {
      held.erase(member);
    } else {
      held[member] = value;
    }
    if (held.empty()) feed.erase(id);
  }
  json out = json::object();
  for (auto& [id, value] : feed) out[id] = std::move(value);
  return out.empty() ? json(nullptr) : out;
}

/// What one observer heard: the listen's path and the event.
using HeardAt = std::pair<std::string, Seen>;

/// The child events and then the value event a listen whose value goes from `was` to `is` hears
/// (none when it stays): removed with the former values, added, changed, in key order (no key
/// here is a number).
void expectHeard(std::vector<HeardAt>& out, const std::string& path, const std::string& key, const json& was,
                 const json& is) {
  if (was == is) return;
  const json none = json::object();
  const json& before = was.is_object() ? was : none;
  const json& after = is.is_object() ? is : none;
  for (const auto& [child, value] : before.items()) {
    if (!after.contains(child)) out.push_back({path, {"removed", child, value}});
  }
  for (const auto& [child, value] : after.items()) {
    if (!before.contains(child)) out.push_back({path, {"added", child, value}});
  }
  for (const auto& [child, value] : after.items()) {
    if (before.contains(child) && before[child] != value) out.push_back({path, {"changed", child, value}});
  }
  out.push_back({path, {"value", key, is}});
}

/// One event told in short: the values are thousands of records.
std::string told(const HeardAt& heard) {
  const std::string value = heard.second.value.dump();
  return "/" + heard.first + ": " + heard.second.event + " " + heard.second.key + " " + value.substr(0, 80) +
         (value.size() > 80 ? "..." : "") + " (" + std::to_string(heard.second.value.size()) + " children)";
}

/// The first event heard that is not the one expected, told in short.
void expectSameEvents(const std::vector<HeardAt>& heard, const std::vector<HeardAt>& expected) {
  for (std::size_t i = 0; i < std::max(heard.size(), expected.size()); ++i) {
    if (i < heard.size() && i < expected.size() && heard[i] == expected[i]) continue;
    ADD_FAILURE() << "event " << i << " of " << heard.size() << " heard, " << expected.size() << " expected: heard "
                  << (i < heard.size() ? told(heard[i]) : "nothing") << ", expected "
                  << (i < expected.size() ? told(expected[i]) : "nothing");
    return;
  }
}

class MergeAboveFeedTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    hello();
  }

  /// Observes every kind of event at `path`, recording into `heard`.
  void listen(const std::string& path, std::vector<HeardAt>& heard) {
    for (auto type : kAllEvents) {
      (path.empty() ? database->root() : database->root().child(path))
          .observe(type, [&heard, path, type](const DataSnapshot& snapshot) {
            heard.push_back(
                {path, {eventName(type), snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())}});
          });
    }
  }

  void mergeAtParent(const json& merge) {
    socket()->deliver(json{{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/ch"}, {"d", merge}}}}}}.dump());
    while (loop->runOne()) {
    }
  }
};

// The listens at the feed, at one of its records, at its parent and at the root hear the merge as
// the input says: the feed's value, then each key below it. Keys naming new records that sort
// before the held ones, held records, removals and members of records.
TEST_F(MergeAboveFeedTest, EachListenHearsWhatTheFeedAndTheKeysBelowItLeave) {
  constexpr int kHeld = 3000;
  constexpr int kBelow = 1999;  // with the feed, the most children one turn applies
  static_assert(kBelow + 1 == Database::kMergeChildrenPerTurn);
  const json held = feedRecords('o', kHeld, "v0");
  // `count` keys below the feed, each made by `each` from its index.
  const auto below = [](int count, const std::function<std::pair<std::string, json>(int)>& each) {
    json merge = json::object();
    for (int i = 0; i < count; ++i) {
      auto [key, value] = each(i);
      merge["feed/" + key] = std::move(value);
    }
    return merge;
  };
  const auto fresh = [](int i) { return std::pair(numberedKey('m', i), feedRecord(numberedKey('m', i), "new")); };
  struct Case {
    const char* name;
    json feed;  // the merge's "feed"
    json keys;  // its keys below the feed
  };
  const std::vector<Case> cases = {
      {"new records sorting before the held ones", held, below(kBelow, fresh)},
      {"held records changed", held,
       below(kBelow,
             [](int i) {
               const std::string id = numberedKey('o', i * kHeld / kBelow);
               return std::pair(id, feedRecord(id, "v1"));
             })},
      {"held records removed", held, below(kBelow, [](int i) { return std::pair(numberedKey('o', i), json(nullptr)); })},
      {"members of held records, the last ones of one removed", held,
       [&] {
         json merge = below(kBelow - 2, [](int i) { return std::pair(numberedKey('o', i) + "/name", json("v2")); });
         for (const char* member : {"id", "name", "on"}) merge["feed/o00030/" + std::string(member)] = nullptr;
         return merge;
       }()},
      {"another feed, then new, held and removed records below it", feedRecords('o', kHeld, "v3", 2),
       [&] {
         json merge = below(kBelow - 1, [](int i) {
           const std::string id = numberedKey(i % 3 == 0 ? 'm' : 'o', i);
           return std::pair(id, i % 3 == 2 ? json(nullptr) : feedRecord(id, "v4"));
         });
         merge["feed/o00030"] = feedRecord("o00030", "v5");
         return merge;
       }()},
      {"no feed, then records below it", nullptr, below(kBelow, fresh)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database.reset();
    loop->runPending();
    SetUp();
    std::vector<HeardAt> heard;
    for (const char* path : {"", "ch", "ch/feed", "ch/feed/o00030"}) listen(path, heard);
    loop->runPending();
    const json before = {{"ch", {{"feed", held}, {"other", 1}}}};
    push("/", before);
    loop->runPending();
    heard.clear();

    json merge = c.keys;
    merge["feed"] = c.feed;
    ASSERT_EQ(merge.size(), Database::kMergeChildrenPerTurn) << "applied in one turn";
    mergeAtParent(merge);

    const json feed = mergedFeed(held, merge);
    json parent = {{"other", 1}};
    if (!feed.is_null()) parent["feed"] = feed;
    const json probeBefore = held["o00030"];
    const json probe = feed.is_object() && feed.contains("o00030") ? feed["o00030"] : json(nullptr);
    // The listens hear the push in the order of their paths.
    std::vector<HeardAt> expected;
    expectHeard(expected, "", "", before, {{"ch", parent}});
    expectHeard(expected, "ch", "ch", before["ch"], parent);
    expectHeard(expected, "ch/feed", "feed", held, feed);
    expectHeard(expected, "ch/feed/o00030", "o00030", probeBefore, probe);
    expectSameEvents(heard, expected);
  }
}

// The keys below a feed join it in one pass, in whatever order they sort among its records: no
// member is moved for a record placed or removed one at a time. Before, each key naming a new
// record that sorts before the 60,000 held ones moved all of them (120 million members for each
// listen that holds the feed: a second of the main loop's time in one turn), and each removal of
// a held record the members after it.
TEST_F(MergeAboveFeedTest, KeysBelowALargeFeedJoinItInOnePass) {
  using Members = json::object_t;
  constexpr int kHeld = 60000;
  const json held = feedRecords('o', kHeld, "v0");
  struct Case {
    const char* name;
    int keys;
    char letter;  // of the keys' records: 'm' sorts before the held ones
    bool removes;
  };
  // 2,500 keys and the feed are more children than one turn applies: the merge goes over turns,
  // the root hearing it at its end.
  const std::vector<Case> cases = {
      {"new records before the held ones", 1999, 'm', false},
      {"held records removed", 1999, 'o', true},
      {"new records before the held ones, over turns", 2500, 'm', false},
  };
  // Above, at and below the merge's location: changed in place, and replaced.
  const std::vector<std::string> listens = {"", "ch", "ch/feed"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database.reset();
    loop->runPending();
    SetUp();
    std::vector<std::pair<std::string, json>> values;
    for (const auto& path : listens) {
      (path.empty() ? database->root() : database->root().child(path))
          .observe(EventType::value, [&values, path](const DataSnapshot& snapshot) {
            values.emplace_back(path, foundation::JsonAccess::json(snapshot.value()));
          });
    }
    loop->runPending();
    push("/", {{"ch", {{"feed", held}}}});
    loop->runPending();
    values.clear();
    json merge = {{"feed", held}};
    for (int i = 0; i < c.keys; ++i) {
      const std::string id = numberedKey(c.letter, i);
      merge["feed/" + id] = c.removes ? json(nullptr) : feedRecord(id, "new");
    }
    const std::string text = json{{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/ch"}, {"d", merge}}}}}}.dump();

    Members::shiftedMembers() = 0;
    socket()->deliver(text);
    while (loop->runOne()) {
    }
    // One record placed one at a time would move the whole feed.
    EXPECT_LT(Members::shiftedMembers(), static_cast<std::size_t>(kHeld));

    // Each listen's value is the merge's result, once.
    const json feed = mergedFeed(held, merge);
    ASSERT_EQ(values.size(), listens.size());
    for (const auto& [path, value] : values) {
      SCOPED_TRACE(path);
      const json& expected = path == "ch/feed" ? feed
                             : path == "ch"    ? json{{"feed", feed}}
                                               : json{{"ch", {{"feed", feed}}}};
      EXPECT_TRUE(value == expected) << value.size() << " children, expected " << expected.size();
    }
  }
}

// A merge may name its own location (the key "/"): it sets the value there first, as a merge sets
// a place before the places below it, and every other key is then set below it ("-" sorts before
// "/" byte by byte, not key by key). A listen above a long merge hears it so too; before, the long
// merge's set at its own location ended the process.
TEST_F(MergeAboveFeedTest, AKeyNamingTheMergesOwnLocationSetsTheValueThere) {
  for (const int keys : {10, 2500}) {
    SCOPED_TRACE(keys);
    database.reset();
    loop->runPending();
    SetUp();
    std::vector<HeardAt> heard;
    listen("", heard);
    loop->runPending();
    const json before = {{"ch", {{"held", 1}}}, {"other", 1}};
    push("/", before);
    loop->runPending();
    heard.clear();
    json merge = {{"-early", 1}, {"/", {{"x", 1}}}};
    json location = {{"-early", 1}, {"x", 1}};
    for (int i = 0; i < keys; ++i) {
      merge[numberedKey('k', i)] = i;
      location[numberedKey('k', i)] = i;
    }
    mergeAtParent(merge);
    std::vector<HeardAt> expected;
    expectHeard(expected, "", "", before, {{"ch", location}, {"other", 1}});
    expectSameEvents(heard, expected);
  }
}

}  // namespace
}  // namespace otvtest
