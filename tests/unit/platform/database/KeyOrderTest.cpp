#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Database/KeyOrder.h"
#include "Platform/Foundation/Utf8.h"
#include "unit/platform/database/DatabaseFixture.h"

namespace otvtest {

using namespace platform;
using namespace platform::database;
namespace {

// The service's order of child keys, as its clients order them:
// - a key is an integer when it is an optional "-", any number of leading zeros, then 1 to 10
//   ASCII digits, and its value lies in the signed 32-bit range;
// - integer keys come first, by value; of one value, the shorter first; of one value and length
//   ("-0" and "00"), which the service leaves unsaid, by bytes (so that the order stays total);
// - then the other keys, by UTF-16 code units, as JavaScript compares strings: code point order,
//   but for the characters beyond U+FFFF (surrogates 0xD800-0xDFFF), which come before
//   U+E000-U+FFFF.
// Each expected order below is these rules applied by hand.

TEST(KeyOrderTest, AnIntegerKeyIsAMinusLeadingZerosAndUpToTenDigitsIn32Bits) {
  struct Case {
    const char* key;
    std::optional<std::int32_t> expected;
  };
  for (const Case& c : std::vector<Case>{{"0", 0},
                                         {"42", 42},
                                         {"-7", -7},
                                         {"01", 1},
                                         {"007", 7},
                                         {"00", 0},
                                         {"-0", 0},
                                         {"-007", -7},
                                         {"0000000000012", 12},
                                         {"01234567890", 1234567890},
                                         {"2147483647", 2147483647},
                                         {"00000000002147483647", 2147483647},
                                         {"-2147483648", INT32_MIN},
                                         {"-0002147483648", INT32_MIN},
                                         {"2147483648", std::nullopt},
                                         {"-2147483649", std::nullopt},
                                         {"9999999999", std::nullopt},
                                         {"12345678901", std::nullopt},
                                         {"", std::nullopt},
                                         {"-", std::nullopt},
                                         {"--1", std::nullopt},
                                         {"+1", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"1 ", std::nullopt},
                                         {"1.0", std::nullopt},
                                         {"1e3", std::nullopt},
                                         {"0x1", std::nullopt},
                                         {"1-", std::nullopt},
                                         {"\uFF11", std::nullopt}}) {  // a fullwidth digit one
    EXPECT_EQ(integerKey(c.key), c.expected) << c.key;
  }
}

// Every key of the table, in the service's order.
const std::vector<std::string> kInKeyOrder = {
    // Integers, by value.
    "-2147483648",
    "-0000000010",
    "-007",
    "-1",
    "0",
    "-0",  // 0 as "00" is, of one length: by bytes, "-" before "0"
    "00",
    "1",
    "01",  // 1, longer than "1"
    "2",
    "007",
    "9",
    "0000000000012",
    "2147483647",
    // The others, by UTF-16 code units.
    "",
    " 1",
    "+1",
    "-",
    "--1",
    "-2147483649",
    "1.0",
    "12345678901",
    "2147483648",
    "A",
    "B",
    "a",
    "a\U00010000",  // 'a', then a surrogate
    "a\uFFFF",
    "b",
    "e\u0301",  // "e" and a combining acute accent
    "\u00E9",   // a precomposed e with an acute accent
    "\uD7FF",   // the last character before the surrogates
    "\U00010000",
    "\U0001F600",
    "\U0010FFFF",
    "\uE000",  // after every character beyond U+FFFF
    "\uFF11",
    "\uFFFF",
};

TEST(KeyOrderTest, KeysComeInTheServicesOrderHoweverTheyCome) {
  std::vector<std::vector<std::string>> arrangements;
  arrangements.emplace_back(kInKeyOrder.rbegin(), kInKeyOrder.rend());
  std::mt19937 random(7);
  for (int i = 0; i < 5; ++i) {
    arrangements.push_back(kInKeyOrder);
    std::shuffle(arrangements.back().begin(), arrangements.back().end(), random);
  }
  for (auto keys : arrangements) {
    auto sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return keyLess(a, b); });
    EXPECT_EQ(sorted, kInKeyOrder) << "keyLess";
    sortKeys(keys);
    EXPECT_EQ(keys, kInKeyOrder) << "sortKeys";
  }
  // Objects hold their members in byte order.
  auto held = kInKeyOrder;
  std::sort(held.begin(), held.end());
  fromStringOrder(held);
  EXPECT_EQ(held, kInKeyOrder) << "fromStringOrder";
  held = {"b", "a", "A"};
  std::sort(held.begin(), held.end());
  fromStringOrder(held);
  EXPECT_EQ(held, (std::vector<std::string>{"A", "a", "b"})) << "fromStringOrder, no integers";
}

// A strict total order over every byte string, keys that are not UTF-8 (which the client never
// holds) included: irreflexive, asymmetric, transitive and total.
TEST(KeyOrderTest, KeyLessIsAStrictTotalOrder) {
  auto keys = kInKeyOrder;
  for (const char* notUtf8 : {"\xff", "\x80", "\xee", "\xef\xbf", "\xf0\x90", "a\xc3", "\xed\xa0\x80", "\xc0\xaf",
                              "\xee\x80\x80\x80", "\xf5\x80\x80\x80", "1\xff"}) {
    keys.emplace_back(notUtf8);
  }
  int broken = 0;
  const auto expect = [&](bool holds, const std::string& what) {
    if (!holds && ++broken <= 10) ADD_FAILURE() << what;
  };
  for (const auto& a : keys) {
    expect(!keyLess(a, a), "irreflexive: " + a);
    for (const auto& b : keys) {
      if (a != b) expect(keyLess(a, b) != keyLess(b, a), "one way or the other: " + a + " " + b);
      if (!keyLess(a, b)) continue;
      for (const auto& c : keys) {
        if (keyLess(b, c)) expect(keyLess(a, c), "transitive: " + a + " " + b + " " + c);
      }
    }
  }
  EXPECT_EQ(broken, 0);
}

void appendUtf16(std::u16string& out, char32_t point) {
  if (point < 0x10000) {
    out += static_cast<char16_t>(point);
  } else {
    out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  }
}

// Keys that are not integers compare as the standard library compares their UTF-16 code units.
TEST(KeyOrderTest, TextKeysCompareAsTheirUtf16CodeUnits) {
  // The edges of each UTF-8 length and each side of the surrogates; no digits, so no integers.
  const std::vector<char32_t> points = {'a',     'z',     0x7F,    0x80,    0xE9,    0x7FF,    0x800,
                                        0xFFF,   0xD7FF,  0xE000,  0xE07F,  0xFF11,  0xFFFF,   0x10000,
                                        0x1003F, 0x10400, 0x1F600, 0x20000, 0xFFFFF, 0x100000, 0x10FFFF};
  std::mt19937 random(11);
  std::vector<std::pair<std::string, std::u16string>> keys;
  for (int i = 0; i < 400; ++i) {
    std::string utf8;
    std::u16string utf16;
    const int length = static_cast<int>(random() % 5);
    for (int j = 0; j < length; ++j) {
      const char32_t point = points[random() % points.size()];
      platform::foundation::utf8::append(utf8, point);
      appendUtf16(utf16, point);
    }
    keys.emplace_back(utf8, utf16);
  }
  int wrong = 0;
  for (const auto& [a8, a16] : keys) {
    for (const auto& [b8, b16] : keys) {
      if (keyLess(a8, b8) != (a16 < b16) && ++wrong <= 10) ADD_FAILURE() << a8 << " against " << b8;
    }
  }
  EXPECT_EQ(wrong, 0);
}

using KeyOrderEventsTest = DatabaseFixture;

// What `seen` holds but the value events, as "<event> <key>".
std::vector<std::string> childEventsSeen(const std::vector<Seen>& seen) {
  std::vector<std::string> out;
  for (const auto& event : seen) {
    if (event.event != "value") out.push_back(event.event + " " + event.key);
  }
  return out;
}

// A listen's child events come in the service's order, whether the children come in a first
// value or in a change.
TEST_F(KeyOrderEventsTest, ChildEventsComeInTheServicesKeyOrder) {
  hello();
  std::vector<Seen> seen;
  watch("list", {EventType::childAdded, EventType::childRemoved}, seen);
  push("list", {{"\uE000", 1}, {"01", 1}, {"\U0001F600", 1}, {"1", 1}, {"a", 1}});
  push("list", {{"-0", 1}, {"\uFFFF", 1}, {"0", 1}, {"\U00010000", 1}, {"00", 1}});
  EXPECT_EQ(childEventsSeen(seen),
            (std::vector<std::string>{"added 1", "added 01", "added a", "added \U0001F600", "added \uE000", "removed 1",
                                      "removed 01", "removed a", "removed \U0001F600", "removed \uE000", "added 0",
                                      "added -0", "added 00", "added \U00010000", "added \uFFFF"}));
}

// `count` keys `letter`00000, `letter`00001, ...
std::vector<std::string> orderFillers(char letter, int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(numberedKey(letter, i));
  return keys;
}

json orderObject(const std::vector<std::string>& keys) {
  json out = json::object();
  for (const auto& key : keys) out[key] = 1;
  return out;
}

std::vector<std::string> orderEvents(const char* event, const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const auto& key : keys) out.push_back(std::string(event) + " " + key);
  return out;
}

std::vector<std::string> concatenated(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A merge or a whole value of more children than a turn applies goes a slice at a time, and the
// order of the slices is the order of the events: in each case, the byte order the children are
// held in puts two of them on either side of a slice's end, the other way round from the
// service's order.
TEST_F(KeyOrderEventsTest, ChildrenAppliedOverTurnsComeInTheServicesKeyOrder) {
  constexpr int kSlice = static_cast<int>(Database::kMergeChildrenPerTurn);
  hello();
  const auto fillers = orderFillers('k', kSlice - 1);
  struct Case {
    const char* name;
    json before;
    const char* action;  // "m" a merge, "d" a whole value
    json data;
    std::vector<std::string> expected;
  };
  json numbered = orderObject(concatenated({{"1", "01", "\uE000", "\U00010000"}, orderFillers('k', kSlice - 3)}));
  json paths = orderObject(concatenated({orderFillers('A', kSlice - 1), {"a-b"}}));
  paths["a/x"] = 1;
  const std::vector<Case> cases = {
      {"a merge: integers and characters beyond U+FFFF", nullptr, "m", numbered,
       concatenated({orderEvents("added", concatenated({{"1", "01"}, orderFillers('k', kSlice - 3)})),
                     {"added \U00010000", "added \uE000"}})},
      {"a merge: paths key by key, \"a/x\" before \"a-b\"", nullptr, "m", paths,
       concatenated({orderEvents("added", orderFillers('A', kSlice - 1)), {"added a", "added a-b"}})},
      {"a whole value: its children", nullptr, "d", orderObject(concatenated({fillers, {"\uE000", "\U00010000"}})),
       concatenated({orderEvents("added", fillers), {"added \U00010000", "added \uE000"}})},
      {"a whole value: the children it removes",
       orderObject(concatenated({fillers, {"\uE000", "\U00010000"}})),
       "d",
       orderObject(fillers),
       {"removed \U00010000", "removed \uE000"}},
  };
  int location = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "feed" + std::to_string(++location);
    std::vector<Seen> seen;
    watch(path, {EventType::childAdded, EventType::childRemoved}, seen);
    push(path, c.before);
    seen.clear();
    push(path, c.data, c.action);
    loop->runPending();
    EXPECT_EQ(childEventsSeen(seen), c.expected);
  }
}

}  // namespace
}  // namespace otvtest
