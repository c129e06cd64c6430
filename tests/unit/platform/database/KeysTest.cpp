/*
 * Tests the database client's key and path helpers: push keys, endpoint URLs, how stored child
 * maps read as lists, and path parsing and validation. Push keys are 20 characters from a
 * 64-symbol alphabet whose byte order matches its value order, so keys made later compare greater
 * as plain strings. Where randomness matters, a ScopedService swaps in a fixed draw source so the
 * random part is repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Platform/Database/Endpoint.h"
#include "Platform/Database/Path.h"
#include "Platform/Database/PushKeyGenerator.h"
#include "Platform/Database/Tree.h"
#include "Platform/Runtime/Random.h"

namespace otvtest {

using namespace platform;
using namespace platform::database;
namespace {

// In byte order, '-' comes before the digits, then uppercase, '_' and lowercase. So a symbol's
// index is its digit value, and byte order equals value order.
constexpr std::string_view kAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

TEST(PushKeyTest, KeysAreTwentyCharactersOfTheAlphabetWithTheTimeFirst) {
  PushKeyGenerator generator;
  // Time 0 gives eight '-' characters, the zero digit, as the time part.
  auto key = generator.next(0);
  ASSERT_EQ(key.size(), 20u);
  EXPECT_EQ(key.substr(0, 8), "--------");
  // Digit values 2, 3, 4 are the letters "1", "2", "3" ("-" is 0, "0" is 1).
  key = generator.next(2 * 64 * 64 + 3 * 64 + 4);
  EXPECT_EQ(key.substr(0, 8), "-----123");
  EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return kAlphabet.find(c) != std::string_view::npos; }));
}

TEST(PushKeyTest, KeysSortInTheOrderTheyWereMadeWithinAndAcrossMilliseconds) {
  // The source is a fixed recurrence, so every run draws the same sequence.
  runtime::ScopedService random{runtime::Random::service(), std::make_shared<runtime::Random::Source>([state = 12345u]() mutable { return state = state * 1103515245u + 12345u; })};
  PushKeyGenerator generator;
  std::vector<std::string> keys;
  // Seventy keys per call, with three calls sharing one millisecond, make the random part count up
  // many times. The last time is 65536 ms later, which is 16·64², so it changes the third-last
  // time digit.
  for (std::int64_t ms : {1700000000000, 1700000000000, 1700000000000, 1700000000001, 1700000000001, 1700000065536}) {
    for (int i = 0; i < 70; ++i) keys.push_back(generator.next(ms));
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    // Compare by the alphabet's value order, which is also byte order for this alphabet.
    return a < b;
  }));
  // No key repeats, including keys made within the same millisecond.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

TEST(PushKeyTest, AKeyInTheSameMillisecondCountsTheRandomPartUp) {
  // Draws: eleven zeros and a 63 make the random part "-----------z".
  runtime::ScopedService random{runtime::Random::service(), std::make_shared<runtime::Random::Source>([n = 0]() mutable -> std::uint32_t { return ++n % 12 == 0 ? 63 : 0; })};
  PushKeyGenerator generator;
  // The next key in the same millisecond adds one to the random part. 'z' (63) wraps to '-' and
  // carries, giving "0-", then "00".
  EXPECT_EQ(generator.next(5).substr(8), "-----------z");
  EXPECT_EQ(generator.next(5).substr(8), "----------0-");
  EXPECT_EQ(generator.next(5).substr(8), "----------00");
}

TEST(EndpointTest, ParsesTheConfiguredUrl) {
  struct Case {
    const char* url;
    bool parses;
    bool secure;
    const char* host;
    const char* ns;
  };
  for (const Case& c : std::vector<Case>{{"https://proj-1.firebaseio.com", true, true, "proj-1.firebaseio.com", "proj-1"},
                                         {"https://proj.firebaseio.com/", true, true, "proj.firebaseio.com", "proj"},
                                         {"http://127.0.0.1:9000?ns=test", true, false, "127.0.0.1:9000", "test"},
                                         {"wss://a.b.c?x=1&ns=other", true, true, "a.b.c", "other"},
                                         {"ws://localhost:5000?ns=n", true, false, "localhost:5000", "n"},
                                         {"https://localhost", false, false, "", ""},
                                         {"ftp://proj.firebaseio.com", false, false, "", ""},
                                         {"proj.firebaseio.com", false, false, "", ""},
                                         {"", false, false, "", ""},
                                         {"https://bad host.com", false, false, "", ""}}) {
    auto endpoint = Endpoint::parse(c.url);
    ASSERT_EQ(endpoint.has_value(), c.parses) << c.url;
    if (!endpoint) continue;
    EXPECT_EQ(endpoint->secure, c.secure) << c.url;
    EXPECT_EQ(endpoint->host, c.host) << c.url;
    EXPECT_EQ(endpoint->ns, c.ns) << c.url;
  }
  auto endpoint = Endpoint::parse("https://proj.firebaseio.com");
  // socketUrl adds v and ns, and a session as ls with its '&' percent-encoded.
  EXPECT_EQ(endpoint->socketUrl("s-1.firebaseio.com"), "wss://s-1.firebaseio.com/.ws?v=5&ns=proj");
  EXPECT_EQ(endpoint->socketUrl("h", "ses&x"), "wss://h/.ws?v=5&ns=proj&ls=ses%26x");
}

TEST(EndpointTest, AcceptsOnlyPlainHostsFromTheServer) {
  for (const char* host : {"a.b", "a.b:1", "127.0.0.1:5000", "[::1]:80", "s-usc1c-nss-2.firebaseio.com"}) {
    EXPECT_TRUE(Endpoint::isUsableHost(host)) << host;
  }
  // Rejected hosts carry a path, query, user, space, fragment or non-numeric port, none of which
  // may reach socketUrl's output.
  for (const char* host : {"", "a/b", "a?x=1", "u@h", "a b", "a.b:port", "h#f", "evil.com/.ws?v=5&ns=x"}) {
    EXPECT_FALSE(Endpoint::isUsableHost(host)) << host;
  }
}

TEST(TreeTest, ChildrenKeyedByIndexReadAsAListWhenMoreThanHalfTheIndicesHoldAValue) {
  using tree::Json;
  struct Case {
    const char* stored;
    const char* shown;
  };
  // Integer keys read as a list when more than half the slots up to the largest index are filled.
  // {0,2} fills 2 of 3 slots and becomes a list with a null; {2,4} fills 2 of 5 and stays an
  // object. Keys like "01", non-integers and indices that are too large keep the object form.
  for (const Case& c : std::vector<Case>{{R"({"0":"a","1":"b"})", R"(["a","b"])"},
                                         {R"({"0":"a","2":"c"})", R"(["a",null,"c"])"},
                                         {R"({"2":"c","4":"e"})", R"({"2":"c","4":"e"})"},
                                         {R"({"1":"b"})", R"({"1":"b"})"},
                                         {R"({"0":"a","01":"b"})", R"({"0":"a","01":"b"})"},
                                         {R"({"0":"a","x":"b"})", R"({"0":"a","x":"b"})"},
                                         {R"({"0":"a","4000000000":"b"})", R"({"0":"a","4000000000":"b"})"},
                                         {R"(["a",null,null])", R"(["a"])"},
                                         {R"([null,null,"c"])", R"({"2":"c"})"},
                                         {R"([null,{}])", "null"},
                                         {R"({"k":{"1":"x","0":{"a":null}}})", R"({"k":{"1":"x"}})"},
                                         {R"({"k":{"0":[],"1":["y"]}})", R"({"k":{"1":["y"]}})"}}) {
    Json value = Json::parse(c.stored);
    // normalize also drops nulls and empty containers, then applies the list rule again.
    // [null,null,"c"] keeps 1 of 3 and becomes an object, and [null,{}] empties to null.
    tree::normalize(value);
    EXPECT_EQ(value.dump(), c.shown) << c.stored;
  }
  // Written into below, a list keeps reading as one while it qualifies.
  Json root = Json::parse(R"({"spots":[{"href":"a"},{"href":"b"}]})");
  // A path through a list addresses its items by index strings.
  tree::setAt(root, {"spots", "1", "href"}, "c");
  EXPECT_EQ(root.dump(), R"({"spots":[{"href":"a"},{"href":"c"}]})");
  // Index 3 fills 3 of 4 slots, so the value stays a list, padded with null.
  tree::setAt(root, {"spots", "3"}, "d");
  EXPECT_EQ(root.dump(), R"({"spots":[{"href":"a"},{"href":"c"},null,"d"]})");
  // Deleting index 0 leaves 2 of 4 slots filled, not more than half, so the list turns into an
  // object.
  tree::setAt(root, {"spots", "0"}, nullptr);
  EXPECT_EQ(root.dump(), R"({"spots":{"1":{"href":"c"},"3":"d"}})");
}

TEST(PathTest, SplitsOnSlashesAndChecksKeys) {
  // Empty segments from doubled, leading or trailing slashes are dropped.
  EXPECT_EQ(parsePath("/channels//c1/live/"), (Path{"channels", "c1", "live"}));
  EXPECT_EQ(pathText({}), "/");
  EXPECT_EQ(pathText({"a", "b"}), "/a/b");
  EXPECT_TRUE(isAncestorOrSelf({"a"}, {"a", "b"}));
  EXPECT_TRUE(isAncestorOrSelf({}, {"a"}));
  EXPECT_FALSE(isAncestorOrSelf({"a", "b"}, {"a"}));
  // Ancestry compares whole keys, so "a" is not an ancestor of "ab".
  EXPECT_FALSE(isAncestorOrSelf({"a"}, {"ab"}));
  // ".info" is accepted as the first key, but the same key deeper down is rejected.
  EXPECT_TRUE(isValidPath({".info", "connected"}));
  EXPECT_TRUE(isValidPath({"channels", "c-1_x", "überall", std::string(kMaxKeyBytes, 'k')}));
  // Rejected keys contain '.', '#', '$', '[' or ']', control characters or bytes that are not
  // valid UTF-8, or run one byte over kMaxKeyBytes.
  for (const std::string& bad : std::vector<std::string>{"a.b", "a#", "$a", "a[0]", "b]", "tab\t", "del\x7f", "\xff", "\xc3", "a\xc3\x28",
                                "\xed\xa0\x80", std::string(kMaxKeyBytes + 1, 'k')}) {
    EXPECT_FALSE(isValidPath({"channels", bad})) << bad;
  }
  EXPECT_FALSE(isValidPath({"channels", ".info"}));
}

}  // namespace
}  // namespace otvtest
