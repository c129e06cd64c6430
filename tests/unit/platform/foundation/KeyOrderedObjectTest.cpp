#include "Platform/Foundation/KeyOrderedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonParse.h"

namespace otvtest {
namespace {

using platform::foundation::Json;
using platform::foundation::KeyOrderedObject;
using platform::foundation::parseJson;

// A value that counts how often members are moved or copied, to tell a pass over an object from
// a pass per member. One that is gone reads as `kGone`.
struct Counted {
  static inline std::size_t moves = 0;
  static constexpr int kGone = -1;
  int value = 0;
  Counted() = default;
  explicit Counted(int v) : value(v) {}
  Counted(const Counted& other) : value(other.value) { ++moves; }
  Counted(Counted&& other) noexcept : value(other.value) { ++moves; }
  ~Counted() { value = kGone; }
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++moves;
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    value = other.value;
    ++moves;
    return *this;
  }
  friend bool operator==(const Counted& a, const Counted& b) { return a.value == b.value; }
};
using Object = KeyOrderedObject<std::string, Counted>;

std::vector<std::pair<std::string, int>> members(const Object& object) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [key, value] : object) out.emplace_back(key, value.value);
  return out;
}
std::vector<std::pair<std::string, int>> members(const std::map<std::string, int>& model) {
  return {model.begin(), model.end()};
}

// Text read into our values gives what nlohmann's reader gives into its tree maps: the same
// members in the same order, the last of repeated keys wherever the repeats stand, the same
// refusals; and taking each key out leaves what it leaves there (no second member under it).
TEST(KeyOrderedObject, ReadTextHoldsWhatATreeMapReaderHolds) {
  const std::vector<std::string> texts = {
      R"({"b":1,"a":2,"c":{"z":[1,{"y":2,"x":3}],"a":null}})",
      R"({"k2":1,"k10":2,"k1":3,"":4,"K":5})",
      R"({"same":1,"other":2,"same":3,"same":{"deep":4}})",
      R"({"\u00e9t\u00e9":1,"ete":2,"\ud83d\ude00":3,"z":4})",
      R"([{"b":1,"a":2},{},[],{"a":{"b":{}}}])",
      // Repeats next to each other, the members otherwise in key order.
      R"({"a":1,"a":2})",
      R"({"a":1,"a":2,"a":3})",
      R"({"a":1,"b":2,"b":3})",
      R"({"id":"old","id":"new","z":0})",
      R"({"timelineEnabled":false,"timelineEnabled":true})",
      R"({"a":0,"o1":{"on":false},"o1":{"on":true},"z":0})",
      R"({"":1,"":2,"a":{"":3,"":4}})",
      // ... at every level, in and out of key order.
      R"({"o":{"a":1,"a":2,"b":{"x":1,"x":2}},"o":{"b":{"y":1,"y":2,"x":3,"x":4},"a":5,"a":6}})",
      R"([{"k":1,"k":2},[{"k":3,"k":4}],{"z":{"k":5,"k":6},"a":0,"a":{"b":1,"b":2}}])",
      R"({"b":1,"b":2,"a":3,"a":4,"b":5})",
      R"("plain")",
      R"({"a":1,})",
      R"({"a":1,"a":2,})",
      R"({"a":1} {"b":2})",
      R"({"a":)",
      "",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    Json ours = parseJson(text);
    auto theirs = nlohmann::json::parse(text, nullptr, false);
    ASSERT_EQ(ours.is_discarded(), theirs.is_discarded());
    if (ours.is_discarded()) continue;
    EXPECT_EQ(ours.dump(), theirs.dump());
    if (!theirs.is_object()) continue;
    std::vector<std::string> keys;
    for (const auto& [key, value] : theirs.items()) keys.push_back(key);
    for (const auto& key : keys) {
      EXPECT_EQ(ours.erase(key), theirs.erase(key)) << key;
      EXPECT_EQ(ours.dump(), theirs.dump()) << "without " << key;
    }
  }
}

// A member added with a value that lives in the same object gets that value, as in a tree map,
// whether the object grows for it or has room, wherever the new member goes.
TEST(KeyOrderedObject, AMemberMayBeAddedWithAValueOfTheSameObject) {
  enum class Way { emplace, assign, gather, keyFromAKey };
  struct Case {
    const char* name;
    std::string text;
    std::size_t room;  // reserved before the change (0: none beyond the members)
    Way way;
    std::string key;
    std::string from;
  };
  const std::string longText(64, 'x');  // held outside the member, as a long string is
  const std::string small = R"({"a":")" + longText + R"(","c":{"n":[1,2]},"e":3})";
  std::string large = "{";
  for (int i = 10; i < 40; ++i) large += "\"k" + std::to_string(i) + "\":\"" + longText + std::to_string(i) + "\",";
  large.back() = '}';
  const std::vector<Case> cases = {
      {"emplace, growing, at the end", small, 0, Way::emplace, "z", "a"},
      {"emplace, growing, in the middle", small, 0, Way::emplace, "b", "e"},
      {"emplace, growing, at the front", small, 0, Way::emplace, "A", "c"},
      {"emplace, with room, before the source", small, 8, Way::emplace, "b", "c"},
      {"emplace, with room, after the source", small, 8, Way::emplace, "d", "a"},
      {"emplace into a large object, growing", large, 0, Way::emplace, "k0", "k39"},
      {"assign, growing, at the end", small, 0, Way::assign, "z", "a"},
      {"assign, growing, in the middle", small, 0, Way::assign, "b", "e"},
      {"assign, with room, before the source", small, 8, Way::assign, "b", "c"},
      {"assign, with room, at the front", small, 8, Way::assign, "A", "a"},
      {"assign into a large object, growing", large, 0, Way::assign, "k0", "k39"},
      {"assign to a held key", small, 0, Way::assign, "a", "c"},
      {"gather, growing", small, 0, Way::gather, "b", "a"},
      {"gather over a held key, growing", small, 0, Way::gather, "e", "c"},
      // The key a view of the first two characters of another (a short key's characters are held
      // in its member).
      {"a key read from a key, growing", large, 0, Way::keyFromAKey, "", "k39"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json ours = parseJson(c.text);
    auto theirs = nlohmann::json::parse(c.text);
    auto& object = ours.get_ref<Json::object_t&>();
    if (c.room > 0) {
      object.reserve(object.size() + c.room);
    } else {
      object.shrink_to_fit();
    }
    switch (c.way) {
      case Way::emplace:
        EXPECT_TRUE(object.emplace(c.key, object.at(c.from)).second);
        theirs.get_ref<nlohmann::json::object_t&>().emplace(c.key, theirs.at(c.from));
        break;
      case Way::assign:
        ours[c.key] = ours[c.from];
        theirs[c.key] = theirs[c.from];
        break;
      case Way::gather:
        object.gather(c.key, object.at(c.from));
        object.sortGathered();
        theirs[c.key] = theirs[c.from];
        break;
      case Way::keyFromAKey:
        EXPECT_TRUE(object.emplace(std::string_view(object.find(c.from)->first).substr(0, 2), 0).second);
        theirs[c.from.substr(0, 2)] = 0;
        break;
    }
    EXPECT_EQ(ours.dump(), theirs.dump());
  }
}

// Every operation on the object leaves it as the same operations leave a std::map: the map is fed
// from the list of operations alone, never from the object.
TEST(KeyOrderedObject, BehavesAsATreeMapThroughAnyMixOfChanges) {
  std::mt19937 random(7);
  Object object;
  std::map<std::string, int> model;
  const auto key = [&] { return "k" + std::to_string(random() % 300); };
  for (int step = 0; step < 20000; ++step) {
    const int value = step;
    switch (random() % 8) {
      case 0: {
        const std::string k = key();
        EXPECT_EQ(object.emplace(k, Counted(value)).second, model.emplace(k, value).second);
        break;
      }
      case 1: {
        const std::string k = key();
        object[k] = Counted(value);
        model[k] = value;
        break;
      }
      case 2: {
        const std::string k = key();
        EXPECT_EQ(object.erase(k), model.erase(k));
        break;
      }
      case 3: {
        const std::string k = key();
        const auto found = object.find(k);
        const auto expected = model.find(k);
        ASSERT_EQ(found == object.end(), expected == model.end());
        if (found != object.end()) {
          EXPECT_EQ(found->second.value, expected->second);
        }
        break;
      }
      case 4: {
        // A run of members, some held, some repeated (next to each other or apart), in any order
        // or in key order: the later value wins.
        std::vector<std::string> keys;
        for (int i = 0; i < 20; ++i) {
          keys.push_back(!keys.empty() && random() % 3 == 0 ? keys.back() : key());
        }
        if (random() % 2 == 0) std::stable_sort(keys.begin(), keys.end());
        Object other;
        for (std::size_t i = 0; i < keys.size(); ++i) {
          other.gather(keys[i], Counted(value + static_cast<int>(i)));
          model[keys[i]] = value + static_cast<int>(i);
        }
        other.sortGathered();
        object.mergeFrom(std::move(other));
        break;
      }
      case 5: {
        std::vector<Object::value_type> added;
        for (int i = 0; i < 10; ++i) {
          const std::string k = "n" + std::to_string(random() % 1000);
          if (!model.contains(k) &&
              std::none_of(added.begin(), added.end(), [&](const auto& m) { return m.first == k; }))
            added.emplace_back(k, Counted(value));
        }
        std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [k, v] : added) model[k] = v.value;
        object.joinNew(std::move(added));
        break;
      }
      case 6: {
        // A member added with the value of another member of the same object.
        if (model.empty()) break;
        auto source = model.begin();
        std::advance(source, static_cast<std::ptrdiff_t>(random() % model.size()));
        const std::string from = source->first;
        const std::string k = key();
        EXPECT_EQ(object.emplace(k, object.at(from)).second, model.emplace(k, model.at(from)).second);
        break;
      }
      default: {
        // A copy holds no spare room: the next member added to it makes it grow.
        Object copy = object;
        EXPECT_EQ(copy, object);
        object = std::move(copy);
        break;
      }
    }
    if (step % 50 == 0) {
      ASSERT_EQ(members(object), members(model)) << "after step " << step;
    }
  }
  EXPECT_EQ(members(object), members(model));
}

// Members that come in any order cost a sort, not a move of the whole object per member; a run
// of new members joins a large object in one pass; members in key order are only appended.
TEST(KeyOrderedObject, ManyMembersInAnyOrderCostAboutOnePassEach) {
  constexpr int kMembers = 100000;
  std::vector<std::string> keys;
  for (int i = 0; i < kMembers; ++i) keys.push_back("k" + std::to_string(i));
  std::vector<std::string> inOrder = keys;
  std::sort(inOrder.begin(), inOrder.end());
  std::vector<std::string> reversed(inOrder.rbegin(), inOrder.rend());
  std::vector<std::string> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  // A sort moves each member about log2(n) = 17 times; a vector insert per member would move
  // n/2 = 50,000 on average.
  const std::size_t bound = static_cast<std::size_t>(kMembers) * 40;

  for (const auto* order : {&keys, &reversed, &shuffled}) {
    Counted::moves = 0;
    Object gathered;
    for (const auto& k : *order) gathered.gather(k, Counted(1));
    gathered.sortGathered();
    EXPECT_LE(Counted::moves, bound);
    EXPECT_TRUE(std::is_sorted(gathered.begin(), gathered.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
  }

  Object large;
  Counted::moves = 0;
  for (const auto& k : inOrder) large.emplace(k, Counted(1));
  EXPECT_LE(Counted::moves, bound) << "in key order, members are appended";

  // Runs of 2,000 new members, each run spread over the whole object (every key "j..." lands
  // between two held ones), joined one run after the other.
  Counted::moves = 0;
  for (int run = 0; run < 10; ++run) {
    std::vector<std::string> runKeys;
    for (int i = run; i < kMembers; i += kMembers / 2000) runKeys.push_back(inOrder[static_cast<std::size_t>(i)] + "j");
    std::sort(runKeys.begin(), runKeys.end());
    Object incoming;
    for (const auto& k : runKeys) incoming.emplace(k, Counted(2));
    large.mergeFrom(std::move(incoming));
  }
  EXPECT_EQ(large.size(), static_cast<std::size_t>(kMembers) + 10 * 2000);
  // One pass over the object per run: about 10 x 120,000 moves. One insert per member would be
  // 20,000 x 60,000.
  EXPECT_LE(Counted::moves, 10u * 4 * (kMembers + 20000));
}

}  // namespace
}  // namespace otvtest
