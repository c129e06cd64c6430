#include "Platform/Foundation/UrlQuery.h"

#include <gtest/gtest.h>

#include "Platform/Foundation/PercentEncoding.h"

namespace otvtest {
namespace {

using platform::foundation::percentDecode;
using platform::foundation::queryItem;
using platform::foundation::queryItemValue;

TEST(UrlQuery, ReadsTheFirstNamedItemDecodedUpToTheNextAmpersandOrFragment) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"https://player.example/watch?channel=abc", "channel", "abc"},
      {"https://player.example/watch?x=1&channel=abc&y=2", "channel", "abc"},
      {"https://player.example/watch?channel=abc#t=10", "channel", "abc"},
      {"https://player.example/watch?channel=a%20b%26c%3Dd", "channel", "a b&c=d"},
      {"https://player.example/watch?channel=a+b", "channel", "a+b"},
      {"https://player.example/watch?channel=a=b", "channel", "a=b"},
      {"https://player.example/watch?channel=one&channel=two", "channel", "one"},
      {"https://player.example/watch?ch%61nnel=abc", "channel", "abc"},
      {"https://player.example/watch?channel=", "channel", ""},
      {"https://player.example/watch?channel&v=1", "channel", ""},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&feature=share", "v", "dQw4w9WgXcQ"},
      {"watch?v=id", "v", "id"},  // the text need not be a whole URL
      {"https://player.example/watch?channelx=abc", "channel", std::nullopt},
      {"https://player.example/watch?xchannel=abc", "channel", std::nullopt},
      {"https://player.example/watch", "channel", std::nullopt},
      {"https://player.example/watch#?channel=abc", "channel", std::nullopt},  // inside the fragment
      {"https://player.example/watch?x=1#channel=abc", "channel", std::nullopt},
      {"https://player.example/watch?channel=%zz", "channel", std::nullopt},
      {"https://player.example/watch?channel=ab%4", "channel", std::nullopt},
      {"https://player.example/watch?%zz=1&channel=ok", "channel", "ok"},  // a bad name elsewhere is skipped
      {"", "channel", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(queryItemValue(c.url, c.name), c.value);
  }
}

TEST(UrlQuery, TellsAMissingItemFromOneWhoseValueDoesNotDecode) {
  struct Case {
    const char* url;
    bool present;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"watch?v=%zz&t=10", true, std::nullopt},
      {"watch?t=1&v=ab%4#x", true, std::nullopt},
      {"watch?v=%zz&v=ok", true, std::nullopt},  // the first item counts
      {"watch?%76=%2", true, std::nullopt},
      {"watch?v=a%26b", true, "a&b"},
      {"watch?v", true, ""},
      {"watch?x=%zz", false, std::nullopt},
      {"watch?%zz=1", false, std::nullopt},
      {"watch#?v=1", false, std::nullopt},
      {"watch", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto item = queryItem(c.url, "v");
    ASSERT_EQ(item.has_value(), c.present);
    if (item) {
      EXPECT_EQ(item->value, c.value);
    }
    EXPECT_EQ(queryItemValue(c.url, "v"), c.value);
  }
}

TEST(PercentDecoding, DecodesEscapesOfEitherCaseAndRefusesBrokenOnes) {
  EXPECT_EQ(percentDecode("a%2Fb%2fc%C3%A9+%25"), "a/b/cé+%");
  EXPECT_EQ(percentDecode("%00"), std::string(1, '\0'));
  EXPECT_EQ(percentDecode(""), "");
  EXPECT_EQ(percentDecode("%"), std::nullopt);
  EXPECT_EQ(percentDecode("%4"), std::nullopt);
  EXPECT_EQ(percentDecode("%g0"), std::nullopt);
  EXPECT_EQ(percentDecode("x%"), std::nullopt);
}

}  // namespace
}  // namespace otvtest
