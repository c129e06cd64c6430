#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/RecordDecoding.h"

namespace otvtest {

using platform::foundation::JsonObject;
using platform::net::decodeRecord;
using platform::net::decodeRecordList;
using platform::net::HttpResult;

namespace {

struct Named {
  explicit Named(const JsonObject& json) { json.read("name", name); }
  std::optional<std::string> name;
};

// A response to a plain GET (only 200 accepted).
HttpResult answer(int status, std::string body) {
  return HttpResult::fromResponse(status, std::move(body), platform::net::HttpRequest{});
}
HttpResult ok(std::string body) { return answer(200, std::move(body)); }

}  // namespace

TEST(RecordDecoding, OneRecordNeedsAJsonObject) {
  struct Case {
    HttpResult result;
    bool decodes;
  };
  const std::vector<Case> cases = {
      {ok("{\"name\":\"a\"}"), true},
      {ok("{}"), true},
      {ok(""), false},
      {ok("not json"), false},
      {ok("[{\"name\":\"a\"}]"), false},
      {ok("\"text\""), false},
      {answer(201, "{\"name\":\"a\"}"), false},
      {HttpResult::withoutResponse(platform::net::HttpFailure::transport, "down"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeRecord<Named>(c.result).has_value(), c.decodes) << c.result.body;
  }
  EXPECT_EQ(decodeRecord<Named>(ok("{\"name\":\"a\"}"))->name, "a");
  EXPECT_FALSE(decodeRecord<Named>(ok("{}"))->name);
}

TEST(RecordDecoding, ListNeedsAnArrayOfObjectsOnly) {
  struct Case {
    std::string body;
    std::optional<std::size_t> count;
  };
  const std::vector<Case> cases = {
      {"[]", 0u},
      {"[{\"name\":\"a\"},{}]", 2u},
      {"{}", std::nullopt},
      {"[{}, 1]", std::nullopt},
      {"[null]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto list = decodeRecordList<Named>(ok(c.body));
    ASSERT_EQ(list.has_value(), c.count.has_value()) << c.body;
    if (list) {
      EXPECT_EQ(list->size(), *c.count) << c.body;
    }
  }
  EXPECT_EQ((*decodeRecordList<Named>(ok("[{\"name\":\"a\"},{}]")))[0].name, "a");
}

}  // namespace otvtest
