#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Database/SlicedMessage.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "unit/platform/database/DatabaseFixture.h"

namespace otvtest {
namespace {

/// A merge at /feed of `count` small children written as `version`, as the server sends it.
json longMerge(int count, int version, int first = 0) {
  json data = json::object();
  for (int i = first; i < first + count; ++i) {
    data[numberedKey('k', i)] = {{"name", "v" + std::to_string(version)}, {"on", true}, {"n", i}};
  }
  return {{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/feed"}, {"d", data}}}}}};
}

// A long push read a slice at a time gives what reading it whole gives, and refuses what reading
// it whole refuses.
TEST(SlicedMessageTest, ReadsWhatTheWholeTextHoldsAndRefusesWhatItRefuses) {
  // Written by hand so that the data comes last: members are added before the closing braces.
  json records = longMerge(4000, 1)["d"]["b"]["d"];
  const std::string merge = R"({"t":"d","d":{"a":"m","b":{"p":"/feed","d":)" + records.dump() + "}}}";
  ASSERT_GT(merge.size(), 2 * SlicedMessage::kSliceBytes);
  const std::string tail = R"(}}}})";
  const std::string body = merge.substr(0, merge.size() - tail.size());
  json list = json::array();
  for (const auto& record : records) list.push_back(record);
  // Texts, keys and white space longer than a slice, read a part at a time.
  const auto repeated = [](std::size_t size) {
    std::string text;
    while (text.size() < size) text += R"(text é€😀 \u00e9\ud83d\ude00\n\"\\/)";
    return text;
  };
  const std::string longText = repeated(3 * SlicedMessage::kSliceBytes);
  const std::string half = repeated(3 * SlicedMessage::kSliceBytes / 2);
  const std::string spaces(3 * SlicedMessage::kSliceBytes, ' ');
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"as sent", merge, true},
      {"spaces everywhere", " { \"t\" : \"d\" , \"d\" : " + json::parse(merge)["d"].dump(2) + " } ", true},
      {"a repeated key: the last wins", body + R"(,"k00000":{"name":"again"})" + tail, true},
      {"a key repeated next to itself, at two levels", body + R"(,"k99998":{"a":1,"a":2},"k99998":{"b":3,"b":4})" + tail,
       true},
      {"an escaped key", body + R"(,"k\u00e9\"x":1)" + tail, true},
      {"a member set to null", body + R"(,"k00001":null)" + tail, true},
      {"a broken member at the end", body + R"(,"k99999":{"name":tru})" + tail, false},
      {"a trailing comma", body + "," + tail, false},
      {"a member without its value", body + R"(,"k99999":)" + tail, false},
      {"text after the message", merge + "x", false},
      {"invalid UTF-8 in a value", body + ",\"k99999\":\"\xff\"" + tail, false},
      // The whole reading takes a NUL byte for the end of the text.
      {"a NUL byte inside a number", body + std::string(",\"k99999\":-1.5\0\0e3", 18) + tail, false},
      {"a NUL byte inside a key", body + std::string(",\"k9\09\":1", 9) + tail, false},
      // Any long message is read in slices, whatever its shape.
      {"records in an array", R"({"t":"d","d":{"a":"d","b":{"p":"/feed","d":)" + list.dump() + "}}}", true},
      {"a member longer than a slice, nested",
       R"({"t":"d","d":{"a":"m","b":{"p":"/feed","d":{"big":{"inner":)" + records.dump() + R"(},"small":1}}}})", true},
      {"an acknowledgement with long data", R"({"t":"d","d":{"r":5,"b":{"s":"ok","d":)" + records.dump() + "}}}", true},
      {"a long text",
       json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/t"}, {"d", std::string(100000, 'x')}}}}}}.dump(), true},
      {"a key repeated after a member read in slices", merge.substr(0, merge.size() - 1) + R"(,"d":{"r":1}})", true},
      {"a long array that is no message", "[" + records.dump() + "]", false},
      {"a text longer than a slice, with escapes and characters of every length",
       body + R"(,"k99999":{"picture":")" + longText + R"(","name":"x"})" + tail, true},
      {"a key longer than a slice", body + R"(,")" + longText + R"(":1)" + tail, true},
      {"a long key whose value is a long text", body + R"(,")" + longText + R"(":")" + longText + "\"" + tail, true},
      {"long texts in an array",
       R"({"t":"d","d":{"a":"d","b":{"p":"/t","d":[1,")" + longText + R"(",")" + longText + R"(",{"a":")" + longText +
           R"("}]}}})",
       true},
      {"white space longer than a slice everywhere",
       spaces + "{" + spaces + R"("t")" + spaces + ":" + spaces + R"("d")" + spaces + "," + spaces +
           R"("d":{"a":"d","b":{"p":"/t","d":[)" + spaces + "1" + spaces + "," + spaces + "2" + spaces + "]}}" +
           spaces + "}" + spaces,
       true},
      {"a long text that never closes", body + R"(,"k99999":")" + longText + tail, false},
      {"a long key that never closes", body + R"(,")" + longText + tail, false},
      {"invalid UTF-8 deep in a long text", body + R"(,"k99999":")" + half + "\xc3\x28" + half + "\"" + tail, false},
      {"a line break deep in a long text", body + R"(,"k99999":")" + half + "\n" + half + "\"" + tail, false},
      {"a lone surrogate deep in a long text", body + R"(,"k99999":")" + half + R"(\ud83d)" + half + "\"" + tail,
       false},
      {"an unknown escape deep in a long key", body + R"(,")" + half + R"(\x41)" + half + R"(":1)" + tail, false},
      {"a long text where a key should be", body + R"(,")" + longText + R"(","k99999":1)" + tail, false},
      {"a long text followed by no colon", body + R"(,")" + longText + R"(" 1)" + tail, false},
      // Read in one parse with the members after it, an empty member would vanish.
      {"a comma before the first member of an opened value",
       R"({"t":"d","d":{"a":"d","b":{"p":"/feed","d":[,)" + list.dump().substr(1) + "}}}", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const json whole = json::parse(testCase.text, nullptr, false);
    ASSERT_EQ(whole.is_object(), testCase.readable);
    std::string text = testCase.text;
    auto sliced = SlicedMessage::start(text);
    ASSERT_TRUE(sliced);
    int slices = 1;
    auto progress = sliced->readSlice();
    for (; progress == SlicedMessage::Progress::more; ++slices) progress = sliced->readSlice();
    if (!testCase.readable) {
      EXPECT_EQ(progress, SlicedMessage::Progress::unreadable);
      continue;
    }
    ASSERT_EQ(progress, SlicedMessage::Progress::done);
    EXPECT_GT(slices, 1);
    EXPECT_EQ(sliced->take(), whole);
  }
  // Short messages are read whole.
  std::string shortMerge = longMerge(10, 1).dump();
  EXPECT_FALSE(SlicedMessage::start(shortMerge));
}

// Texts dense with escapes and characters of two to four bytes, as values and as keys, cut between
// slices at every place in them (their place and length shift a byte at a time): what the whole
// reading gives.
TEST(SlicedMessageTest, LongTextsCutBetweenSlicesAnywhereReadAsTheWholeText) {
  std::string dense;
  while (dense.size() < 2 * SlicedMessage::kSliceBytes) dense += R"(é\u00e9€\u20ac😀\ud83d\ude00\"\\)";
  for (std::size_t before = 0; before < 13; ++before) {
    for (std::size_t after = 0; after < 2; ++after) {
      const std::string text = std::string(before, 'a') + dense + std::string(after, 'z');
      for (const std::string& whole : {R"({"t":"d","d":{"a":"d","b":{"p":"/t","d":{"s":")" + text + R"(","n":1}}}})",
                                       R"({"t":"d","d":{"a":"d","b":{"p":"/t","d":{")" + text + R"(":1}}}})"}) {
        SCOPED_TRACE(testing::Message() << before << " before, " << after << " after, " << whole.substr(35, 6));
        std::string taken = whole;
        auto sliced = SlicedMessage::start(taken);
        ASSERT_TRUE(sliced);
        auto progress = sliced->readSlice();
        while (progress == SlicedMessage::Progress::more) progress = sliced->readSlice();
        ASSERT_EQ(progress, SlicedMessage::Progress::done);
        EXPECT_TRUE(sliced->take() == json::parse(whole));
      }
    }
  }
}

// A text many slices long, as a value or a key, and as long white space, is read a bounded part a
// slice, not whole in the slice that meets it (a push holding one text of 30 MiB held a turn for 0.4
// to 1.1 s); the text takes its room once, no more than its length. The text the reading passed
// reads as zeros once given back, which shows how far each slice read.
TEST(SlicedMessageTest, ALongTextOrWhiteSpaceIsReadABoundedPartASlice) {
  const std::string picture(4 << 20, 'x');
  const std::string head = R"({"t":"d","d":{"a":"d","b":{"p":"/t","d":{"name":"a",)";
  const std::string tail = R"(,"z":1}}}})";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a text", head + R"("picture":")" + picture + "\"" + tail},
      {"a key", head + "\"" + picture + R"(":1)" + tail},
      {"white space", head + R"("n":)" + std::string(picture.size(), ' ') + "1" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    auto sliced = SlicedMessage::start(text);
    ASSERT_TRUE(sliced);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const char* data = sliced->text().data();
    const std::size_t size = sliced->text().size();
    // How far the text reads as zeros from `from`, a page at a time.
    const auto passed = [&](std::size_t from) {
      while (from < size && data[from] == '\0') from += page;
      return std::min(from, size);
    };
    // From the first page past the start a console line shows.
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    std::size_t before = passed((start + 2 * platform::foundation::kLogValueBytes + page - 1) / page * page - start);
    std::size_t most = 0;
    auto progress = SlicedMessage::Progress::more;
    while (progress == SlicedMessage::Progress::more) {
      progress = sliced->readSlice();
      const std::size_t now = passed(before);
      most = std::max(most, now - before);
      before = now;
    }
    ASSERT_EQ(progress, SlicedMessage::Progress::done);
    EXPECT_GT(before, picture.size() - SlicedMessage::kSliceBytes) << "the text read was given back";
    EXPECT_LE(most, SlicedMessage::kSliceBytes + 2 * page) << "the most text one slice read";
    const json value = sliced->take();
    EXPECT_TRUE(value == json::parse(c.text));
    if (const auto& record = value["d"]["b"]["d"]; record.contains("picture")) {
      EXPECT_LE(record["picture"].get_ref<const std::string&>().capacity(), picture.size());
    }
  }
}

class LongMessagesTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    hello();
  }
  /// Runs queued tasks one per turn; the most callbacks that ran in one turn.
  std::size_t runTurnByTurn(const std::vector<Seen>& seen) {
    std::size_t most = 0;
    for (std::size_t before = seen.size(); loop->runOne(); before = seen.size()) {
      most = std::max(most, seen.size() - before);
    }
    return most;
  }
};

// Thousands of children in one push reach their observers over several turns, in key order,
// and the messages after it wait behind its events.
// A refused message may have read two million values: they are let go a bounded number at a time,
// whatever their nesting, and all of them in the end.
TEST(SlicedMessageTest, WhatWasReadIsLetGoABoundedNumberOfValuesAtATime) {
  std::string numbers = "{\"a\":[";
  for (int i = 0; i < 100000; ++i) numbers += i ? ",1" : "1";
  numbers += "],\"b\":{";
  for (int i = 0; i < 40000; ++i) numbers += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[[1],{\"x\":2}]";
  numbers += "}}";
  auto sliced = SlicedMessage::start(numbers);
  ASSERT_TRUE(sliced);
  auto progress = sliced->readSlice();
  while (progress == SlicedMessage::Progress::more) progress = sliced->readSlice();
  ASSERT_EQ(progress, SlicedMessage::Progress::done);
  std::size_t total = 0;
  int calls = 0;
  for (bool gone = false; !gone; ++calls) {
    ASSERT_LT(calls, 100);
    std::size_t released = 0;
    gone = sliced->discardSlice(&released);
    EXPECT_LE(released, SlicedMessage::kDiscardValues);
    total += released;
  }
  // The numbers; each key's value, its two members and the one inside each; the two outer values.
  EXPECT_EQ(total, 100000u + 40000u * 5 + 2);
  EXPECT_GT(calls, 3);
  EXPECT_TRUE(sliced->text().empty());
  EXPECT_TRUE(sliced->take().is_null());
}

// The text the reading passed is given back to the system as it goes, so a long message is not
// held whole beside what it is read into; the start a console line shows stays, and the values
// read are those of the whole text.
TEST(SlicedMessageTest, TheTextReadIsGivenBackAsTheReadingGoes) {
  const std::string whole = longMerge(30000, 1).dump();
  ASSERT_GT(whole.size(), 16 * SlicedMessage::kSliceBytes);
  std::string text = whole;
  auto sliced = SlicedMessage::start(text);
  ASSERT_TRUE(sliced);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(sliced->readSlice(), SlicedMessage::Progress::more);
  // The pages from the one after the shown start up to well behind the cursor (twelve slices,
  // the first ones opening the nested values, read past six slices' worth), as this process's
  // memory holds them now.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(sliced->text().data());
  const std::uintptr_t from = (start + 2 * platform::foundation::kLogValueBytes + page - 1) / page * page;
  const std::uintptr_t to = (start + 6 * SlicedMessage::kSliceBytes) / page * page;
  std::vector<unsigned char> resident((to - from) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(from), to - from, resident.data()), 0);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char held) { return held & 1; }), 0)
      << "of " << resident.size() << " pages read";
  EXPECT_EQ(sliced->text().size(), whole.size());
  EXPECT_EQ(sliced->text().substr(0, platform::foundation::kLogValueBytes),
            whole.substr(0, platform::foundation::kLogValueBytes));
  auto progress = SlicedMessage::Progress::more;
  while (progress == SlicedMessage::Progress::more) progress = sliced->readSlice();
  ASSERT_EQ(progress, SlicedMessage::Progress::done);
  EXPECT_EQ(sliced->take(), json::parse(whole));
}

TEST_F(LongMessagesTest, ALongPushIsDeliveredOverTurnsInOrderAndLaterMessagesWaitBehindIt) {
  std::vector<Seen> seen;
  watch("feed", {EventType::childAdded, EventType::childChanged, EventType::childRemoved}, seen);
  loop->runPending();
  push("/feed", json::object());
  const int count = 5000;
  socket()->deliver(longMerge(count, 1).dump());
  socket()->deliver(longMerge(count, 2).dump());
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed/k00000"}, {"d", nullptr}}}}}}.dump());
  EXPECT_TRUE(seen.empty()) << "the long push is read over the next turns";
  const std::size_t most = runTurnByTurn(seen);
  EXPECT_GT(most, 0u);
  EXPECT_LT(most, static_cast<std::size_t>(count)) << "no turn delivers the whole push";
  ASSERT_EQ(seen.size(), 2u * count + 1);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(seen[i], (Seen{"added", numberedKey('k', i), {{"name", "v1"}, {"on", true}, {"n", i}}}));
    EXPECT_EQ(seen[count + i], (Seen{"changed", numberedKey('k', i), {{"name", "v2"}, {"on", true}, {"n", i}}}));
  }
  EXPECT_EQ(seen.back(), (Seen{"removed", "k00000", {{"name", "v2"}, {"on", true}, {"n", 0}}}));
}

// A server sending long merges faster than the client works through them: past the bound of
// what may wait, the client stops reading (the server's sends wait in the system's buffers: here,
// the fake socket holds them) and reads again once it caught up. Before, everything the server
// sent waited in the client, without end. Every event arrives, in order.
TEST_F(LongMessagesTest, PastTheBoundOfWaitingMessagesTheSocketIsNotReadTillTheClientCatchesUp) {
  std::vector<Seen> seen;
  watch("feed", {EventType::childAdded, EventType::childChanged}, seen);
  loop->runPending();
  push("/feed", json::object());
  const int count = 12000;
  const int messages = 8;
  std::size_t bytes = 0;
  std::size_t longest = 0;
  for (int version = 1; version <= messages; ++version) {
    const std::string merge = longMerge(count, version).dump();
    bytes += merge.size();
    longest = std::max(longest, merge.size());
    socket()->deliver(merge);
  }
  // More than may wait, besides the one being read.
  ASSERT_GT(bytes, Connection::kMaxWaitingBytes + longest);
  EXPECT_FALSE(socket()->isReading());
  EXPECT_GE(socket()->heldMessages(), 2u) << "the server's last messages were not taken";
  bool readAgain = false;
  while (loop->runOne()) readAgain = readAgain || socket()->isReading();
  EXPECT_TRUE(readAgain);
  EXPECT_TRUE(socket()->isReading());
  EXPECT_EQ(socket()->heldMessages(), 0u);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(count) * messages);
  for (int version = 1; version <= messages; ++version) {
    for (int i = 0; i < count; i += 997) {
      EXPECT_EQ(seen[(version - 1) * count + i],
                (Seen{version == 1 ? "added" : "changed",
                      numberedKey('k', i),
                      {{"name", "v" + std::to_string(version)}, {"on", true}, {"n", i}}}));
    }
  }
}

// What a socket brought and the client had not read when it dropped goes with it: after the
// reconnect the server's new messages tell what holds, and nothing of the old socket comes after
// them (it did before: a long merge being read and the messages waiting behind it).
TEST_F(LongMessagesTest, WhatADroppedSocketBroughtIsNotHandledAfterIt) {
  std::vector<Seen> seen;
  watch("feed", {EventType::childAdded, EventType::childChanged, EventType::childRemoved}, seen);
  loop->runPending();
  push("/feed", json::object());
  socket()->deliver(longMerge(5000, 1).dump());
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed/late"}, {"d", 1}}}}}}.dump());
  socket()->end();
  loop->advance(Connection::kMinBackoffSeconds);
  hello();
  push("/feed", {{"now", 2}});
  while (loop->runOne()) {
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{"added", "now", 2}}));
}

// A long message half read when its socket drops may already hold a million values: they are let go
// a bounded number a turn, not all in the turn of the drop (185 ms in one turn before, 314 ms under
// the sanitizers).
TEST_F(LongMessagesTest, WhatADroppedSocketLeftHalfReadIsLetGoOverTurns) {
  std::string numbers = R"({"t":"d","d":{"a":"d","b":{"p":"/feed","d":[)";
  for (int i = 0; i < 2000000; ++i) numbers += i ? ",1" : "1";
  numbers += "]}}}";
  socket()->deliver(std::move(numbers));
  // About half of it read: each turn reads a slice.
  for (int turn = 0; turn < 30; ++turn) ASSERT_TRUE(loop->runOne());
  socket()->end();
  int turns = 0;
  while (loop->runOne()) ++turns;
  // Some 980,000 values read, at most `kDiscardValues` let go a turn.
  EXPECT_GE(turns, 980000 / static_cast<int>(SlicedMessage::kDiscardValues) - 1);
  loop->advance(Connection::kMinBackoffSeconds);
  hello();
  std::vector<Seen> seen;
  watch("feed", {EventType::value}, seen);
  loop->runPending();
  push("/feed", 1);
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "feed", 1}}));
}

// A long push with a broken member is refused whole, with a console line, and what follows arrives.
TEST_F(LongMessagesTest, ALongPushWithABrokenMemberIsRefusedWholeAndWhatFollowsArrives) {
  std::vector<Seen> seen;
  watch("feed", {EventType::childAdded}, seen);
  loop->runPending();
  push("/feed", json::object());
  runtime::LogCapture log;
  const std::string merge = longMerge(2000, 1).dump();
  socket()->deliver(merge.substr(0, merge.size() - 4) + R"(,"k99999":{"name":tru}}}}})");
  push("/feed/late", 1);
  EXPECT_EQ(seen, (std::vector<Seen>{{"added", "late", 1}}));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Database: unreadable message from the server: ", 0), 0u);
}

// A number longer than `kMaxNumberBytes` is refused with a line saying so (no record holds one, and
// it would be read in one turn), and what follows arrives; one of that length is read.
TEST_F(LongMessagesTest, ANumberLongerThanTheBoundIsRefusedWithALine) {
  std::vector<Seen> seen;
  watch("t", {EventType::value}, seen);
  loop->runPending();
  const auto numberPush = [](std::size_t length) {
    return R"({"t":"d","d":{"a":"d","b":{"p":"/t","d":{"n":1.)" + std::string(length - 2, '0') + "}}}}";
  };
  runtime::LogCapture log;
  socket()->deliver(numberPush(SlicedMessage::kMaxNumberBytes));
  socket()->deliver(numberPush(SlicedMessage::kMaxNumberBytes + 1));
  socket()->deliver(json{{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/t"}, {"d", {{"late", 1}}}}}}}}.dump());
  while (loop->runOne()) {
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{"value", "t", {{"n", 1.0}}}, {"value", "t", {{"late", 1}, {"n", 1.0}}}}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "Database: refused a message from the server holding a number longer than 65536 bytes"});
}

/// Listens at /feed (every kind) and at the root (children changed and removed), and gives /feed
/// `count` records.
class LongMergeTest : public LongMessagesTest {
 protected:
  static constexpr int kRecords = 60000;

  void SetUp() override {
    LongMessagesTest::SetUp();
    watch("feed", kAllEvents, seen);
    for (auto type : {EventType::childChanged, EventType::childRemoved}) {
      database->root().observe(type, [this, type](const DataSnapshot& snapshot) {
        rootHeard.push_back({turn, eventName(type), foundation::JsonAccess::json(snapshot.value()).size()});
      });
    }
    loop->runPending();
    json feed = json::object();
    for (int i = 0; i < kRecords; ++i) feed[numberedKey('k', i)] = {{"n", i}};
    push("/", {{"feed", feed}});
    loop->runPending();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords) + 1);
    seen.clear();
  }

  /// A merge at /feed removing every record, then a set at /feed/late.
  void removeAllThenSetOne() {
    json removals = json::object();
    for (int i = 0; i < kRecords; ++i) removals[numberedKey('k', i)] = nullptr;
    socket()->deliver(json{{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/feed"}, {"d", removals}}}}}}.dump());
    socket()->deliver(json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", "/feed/late"}, {"d", 1}}}}}}.dump());
  }

  /// Runs queued tasks one per turn, counting the turns, until `until` holds or nothing is left.
  void runTurns(const std::function<bool()>& until = [] { return false; }) {
    while (!until() && loop->runOne()) ++turn;
  }

  /// The removals of every record in key order, from `first`.
  static std::vector<Seen> removals(int first = 0) {
    std::vector<Seen> out;
    for (int i = first; i < kRecords; ++i) out.push_back({"removed", numberedKey('k', i), {{"n", i}}});
    return out;
  }

  /// What the root's observers heard of /feed: the turn, the event and how many records /feed held.
  struct RootHeard {
    int turn;
    std::string event;
    std::size_t records;
    friend bool operator==(const RootHeard&, const RootHeard&) = default;
    friend std::ostream& operator<<(std::ostream& out, const RootHeard& heard) {
      return out << "turn " << heard.turn << " " << heard.event << " " << heard.records;
    }
  };

  std::vector<Seen> seen;
  std::vector<RootHeard> rootHeard;
  int turn = 0;
};

// A merge removing 60,000 records is applied over turns, at most `kMergeChildrenPerTurn` of its
// children a turn, its events in key order and its value once; the root's observers hear /feed
// removed once, at its end, with the records it held before (they heard it changed after each
// slice, each time with a value the server never held, then removed with the last slice's 2,000
// records). The message after it is applied after it. Applied whole, it held one turn for 0.6 s.
TEST_F(LongMergeTest, ALongMergeIsAppliedABoundedSliceATurnAndTheNextMessageAfterIt) {
  removeAllThenSetOne();
  // The turn that delivered each of /feed's events.
  std::vector<int> turns;
  while (loop->runOne()) {
    turns.resize(seen.size(), turn);
    ++turn;
  }
  ASSERT_EQ(turns.size(), static_cast<std::size_t>(kRecords) + 3);
  const std::size_t slices = kRecords / Database::kMergeChildrenPerTurn;
  for (std::size_t slice = 1; slice < slices; ++slice) {
    SCOPED_TRACE(slice);
    EXPECT_GT(turns[slice * Database::kMergeChildrenPerTurn], turns[slice * Database::kMergeChildrenPerTurn - 1])
        << "a slice's events come in a later turn than the slice before";
  }
  EXPECT_EQ(rootHeard, (std::vector<RootHeard>{{turns[kRecords], "removed", static_cast<std::size_t>(kRecords)}}))
      << "heard once, with /feed's value event";
  auto expected = removals();
  expected.push_back({"value", "feed", nullptr});
  expected.push_back({"added", "late", 1});
  expected.push_back({"value", "feed", {{"late", 1}}});
  EXPECT_EQ(seen, expected);
}

// A listen above the location of a long merge hears the merge once, at its end, as the whole merge
// leaves it: its child there removed (with the child's former value), added or changed, then its
// value; nothing when the merge changes nothing. Before, it heard the child after each slice, each
// time as the server never held it.
TEST_F(LongMessagesTest, AListenAboveALongMergeHearsItOnceAtItsEnd) {
  constexpr int kHeld = 3000;
  static_assert(kHeld > Database::kMergeChildrenPerTurn);
  json held = longMerge(kHeld, 1)["d"]["b"]["d"];
  json removeAll = json::object();
  json removeEachName = json::object();
  json changeSomeRemoveOthers = longMerge(kHeld / 2, 2)["d"]["b"]["d"];
  // Keyed by numbers too sparse to read as a list: the merge comes in number order, not key order.
  json numbered = json::object();
  json removeEachNumbered = json::object();
  for (int i = 0; i < kHeld; ++i) {
    numbered[std::to_string(7 * i)] = {{"name", "v1"}, {"n", i}};
    removeEachNumbered[std::to_string(7 * i)] = nullptr;
    removeAll[numberedKey('k', i)] = nullptr;
    for (const char* member : {"name", "on", "n"}) removeEachName[numberedKey('k', i) + "/" + member] = nullptr;
    if (i >= kHeld / 2) changeSomeRemoveOthers[numberedKey('k', i)] = nullptr;
  }
  // A merge above the records' location holding the records again and keys below it: new records
  // sorting before the held ones ("a..." before "k..."), or held ones removed.
  json heldAndNew = {{"feed", held}};
  json heldAndRemovals = {{"feed", held}};
  for (int i = 0; i < kHeld; ++i) {
    heldAndNew["feed/a" + numberedKey('k', i).substr(1)] = {{"name", "v3"}, {"n", i}};
    if (i % 4 != 0) heldAndRemovals["feed/" + numberedKey('k', i)] = nullptr;
  }
  struct Case {
    const char* name;
    std::string at;  // where the merge goes
    std::vector<std::string> above;
    json before;  // the value there before it
    json merge;
  };
  const std::vector<Case> cases = {
      {"every record removed", "feed", {""}, held, removeAll},
      {"every record removed member by member", "feed", {""}, held, removeEachName},
      {"every record changed", "feed", {""}, held, longMerge(kHeld, 2)["d"]["b"]["d"]},
      {"records where there were none", "feed", {""}, nullptr, held},
      {"every numbered record removed", "feed", {""}, numbered, removeEachNumbered},
      {"the same records again: nothing heard", "feed", {""}, held, held},
      {"two listens above, some records changed, the others removed",
       "ch/feed",
       {"", "ch"},
       held,
       changeSomeRemoveOthers},
      {"the records again and new ones below them, sorting first", "ch", {""}, {{"feed", held}}, heldAndNew},
      {"the records again and most of them removed below them", "ch", {""}, {{"feed", held}}, heldAndRemovals},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    database.reset();
    loop->runPending();
    SetUp();
    std::vector<std::pair<std::string, Seen>> heard;
    for (const auto& path : c.above) {
      for (auto type : kAllEvents) {
        (path.empty() ? database->root() : database->root().child(path))
            .observe(type, [&heard, path, type](const DataSnapshot& snapshot) {
              heard.push_back(
                  {path,
                   {eventName(type), snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())}});
            });
      }
    }
    loop->runPending();
    json before = {{"other", 1}};
    if (!c.before.is_null()) before[json::json_pointer("/" + c.at)] = c.before;
    push("/", before);
    heard.clear();
    socket()->deliver(json{{"t", "d"}, {"d", {{"a", "m"}, {"b", {{"p", "/" + c.at}, {"d", c.merge}}}}}}.dump());
    EXPECT_TRUE(heard.empty()) << "the merge goes over the next turns";
    while (loop->runOne()) {
    }
    // The merge applied whole, and what each listen above hears of it.
    json after = before;
    for (const auto& [key, value] : c.merge.items()) {
      const json::json_pointer at("/" + c.at + "/" + key);
      if (!value.is_null()) {
        after[at] = value;
      } else if (after.contains(at)) {
        after[at.parent_pointer()].erase(at.back());
      }
    }
    // Emptied records and an emptied location are gone.
    const json::json_pointer location("/" + c.at);
    if (after.contains(location)) {
      json& there = after[location];
      for (auto it = there.begin(); it != there.end();) it = it->empty() ? there.erase(it) : std::next(it);
      if (there.empty()) after[location.parent_pointer()].erase(location.back());
    }
    std::vector<std::pair<std::string, Seen>> expected;
    for (const auto& path : c.above) {
      const std::string child = c.at.substr(path.empty() ? 0 : path.size() + 1, c.at.find('/', path.size() + 1));
      const json::json_pointer location(path.empty() ? "" : "/" + path);
      const json::json_pointer childAt(location.to_string() + "/" + child);
      const json was = before.contains(childAt) ? before[childAt] : json(nullptr);
      json is = after.contains(childAt) ? after[childAt] : json(nullptr);
      if (is.is_object() && is.empty()) is = nullptr;
      if (was == is) continue;
      if (is.is_null()) {
        expected.push_back({path, {"removed", child, was}});
      } else {
        expected.push_back({path, {was.is_null() ? "added" : "changed", child, is}});
      }
    }
    std::vector<std::pair<std::string, Seen>> childEvents;
    std::map<std::string, std::vector<json>> values;
    for (const auto& [path, seen] : heard) {
      if (seen.event == "value") {
        values[path].push_back(seen.value);
      } else {
        childEvents.push_back({path, seen});
      }
    }
    // Told in short: the values are thousands of records.
    const auto told = [](const std::vector<std::pair<std::string, Seen>>& events) {
      std::vector<std::string> lines;
      for (const auto& [path, seen] : events)
        lines.push_back("/" + path + ": " + seen.event + " " + seen.key + " (" + std::to_string(seen.value.size()) +
                        ")");
      return lines;
    };
    EXPECT_EQ(told(childEvents), told(expected));
    EXPECT_TRUE(childEvents == expected) << "the values heard";
    EXPECT_EQ(values.size(), expected.size());
    for (const auto& [path, seen] : expected) {
      const json::json_pointer location(path.empty() ? "" : "/" + path);
      ASSERT_EQ(values[path].size(), 1u) << path;
      EXPECT_TRUE(values[path][0] == after[location]) << path;
    }
  }
}

// Midway through a long merge: an observer that joins hears the merge's result (not a state
// halfway), one removed stops hearing it, and the socket's loss leaves the merge to finish, the
// next socket's messages after it.
TEST_F(LongMergeTest, ObserversJoiningOrLeavingAndALostSocketMidwayThroughALongMerge) {
  removeAllThenSetOne();
  runTurns([&] { return !seen.empty(); });
  ASSERT_LE(seen.size(), Database::kMergeChildrenPerTurn);
  std::vector<Seen> joined;
  watch("feed", {EventType::value}, joined);
  std::vector<Seen> leaving;
  auto handle = database->root().child("feed").observe(EventType::childRemoved, [&](const DataSnapshot& snapshot) {
    leaving.push_back({"removed", snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())});
  });
  runTurns([&] { return seen.size() > Database::kMergeChildrenPerTurn; });
  const std::size_t heardBeforeLeaving = leaving.size();
  database->root().child("feed").removeObserver(handle);
  socket()->end();
  runTurns();
  EXPECT_EQ(seen, [] {
    auto expected = removals();
    expected.push_back({"value", "feed", nullptr});
    return expected;
  }()) << "the set that came after the merge went with its socket";
  EXPECT_EQ(joined, (std::vector<Seen>{{"value", "feed", nullptr}}));
  EXPECT_EQ(leaving.size(), heardBeforeLeaving);
  ASSERT_EQ(rootHeard.size(), 1u);
  EXPECT_EQ(rootHeard[0].event, "removed");
  // The next socket's answer comes after.
  loop->advance(Connection::kMaxBackoffSeconds);
  hello("db.test", "s2");
  push("/feed", {{"late", 2}});
  EXPECT_EQ(joined.back(), (Seen{"value", "feed", {{"late", 2}}}));
}

}  // namespace
}  // namespace otvtest
