#include "Platform/Foundation/Url.h"

#include <gtest/gtest.h>

#include "Platform/Foundation/PercentEncoding.h"

namespace otvtest {

namespace {

using platform::foundation::Url;

struct UrlCase {
  std::string text;
  std::optional<std::string> scheme;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

TEST(UrlParse, SplitsAbsoluteAndRelativeReferencesAndGivesTheTextBack) {
  const std::vector<UrlCase> cases = {
      {"https://api.Example.COM/v1/channels/abc?x=1&y=%20#top",
       "https",
       "api.Example.COM",
       {},
       "/v1/channels/abc",
       "x=1&y=%20",
       "top"},
      {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "", {}, {}},
      {"http://host:/p", "http", "host", {}, "/p", {}, {}},
      {"http://host:0080/", "http", "host", 80, "/", {}, {}},
      {"http://[::1]:9000/ws?v=5", "http", "[::1]", 9000, "/ws", "v=5", {}},
      {"wss://user:pw@db.example.org/.ws", "wss", "db.example.org", {}, "/.ws", {}, {}},
      {"file:///usr/share/x.html", "file", "", {}, "/usr/share/x.html", {}, {}},
      {"ytplayer://onReady?data=null", "ytplayer", "onReady", {}, "", "data=null", {}},
      {"mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", {}, {}},
      {"about:blank", "about", {}, {}, "blank", {}, {}},
      {"//cdn.example.com/a.png", {}, "cdn.example.com", {}, "/a.png", {}, {}},
      {"/channels/1?live=true", {}, {}, {}, "/channels/1", "live=true", {}},
      {"images/a.png", {}, {}, {}, "images/a.png", {}, {}},
      {"./a:b", {}, {}, {}, "./a:b", {}, {}},
      {"?q=a/b?c", {}, {}, {}, "", "q=a/b?c", {}},
      {"#frag?x/y", {}, {}, {}, "", {}, "frag?x/y"},
      {"", {}, {}, {}, "", {}, {}},
      {"https://h/it's(ok)!*+,;=", "https", "h", {}, "/it's(ok)!*+,;=", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->isAbsolute(), c.scheme.has_value());
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->toString(), c.text);
  }
  EXPECT_EQ(Url::parse("wss://user:pw@db.example.org/")->userInfo(), "user:pw");
}

TEST(UrlParse, RejectsTextOutsideTheGenericSyntax) {
  const std::vector<std::string> rejected = {
      "http://host/a b",   " http://host/",
      "http://host/\"q\"", "http://host/{id}",
      "http://h/a|b",      "http://h/a\\b",
      "http://h/<x>",      "http://h/^",
      "http://h/`",        "http://h/a%2",
      "http://h/a%zz",     "http://h/%",
      "http://h/é",        "http://h/\n",
      "http://h/a#b#c",    "http://h/a[1]",
      "http://h:65536/",   "http://h:99999999999/",
      "http://h:8x/",      "http://ho st/",
      "http://[::1/",      "http://[zz]/",
      "http://[::1]x/",    "http://a@b@c/",
      "1http://h/",        "ht_tp://h/",
      ":nothing",          "1a:b",
      "http://h/?q={}",    std::string("a\0b", 3),
  };
  for (const auto& text : rejected) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
}

TEST(PercentEncoding, PathSegmentKeepsOnlyUnreservedAndQueryValueCannotSplitTheQuery) {
  struct Case {
    std::string text, segment, query;
  };
  const std::vector<Case> cases = {
      {"abcXYZ019-._~", "abcXYZ019-._~", "abcXYZ019-._~"},
      {"a/b", "a%2Fb", "a/b"},
      {"../x", "..%2Fx", "../x"},
      {"a b&c=d+e;f#g?h:i@j", "a%20b%26c%3Dd%2Be%3Bf%23g%3Fh%3Ai%40j", "a%20b%26c%3Dd%2Be%3Bf%23g?h:i@j"},
      {"%41", "%2541", "%2541"},
      {"é", "%C3%A9", "%C3%A9"},
      {std::string("\0\x7f", 2), "%00%7F", "%00%7F"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::foundation::percentEncodePathSegment(c.text), c.segment) << c.text;
    EXPECT_EQ(platform::foundation::percentEncodeQueryValue(c.text), c.query) << c.text;
  }
}

TEST(PercentEncoding, DotSegmentsAreFoundAlsoWhenEncoded) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {".", true},     {"..", true},    {"%2E", true},  {"%2e%2E", true}, {".%2e", true},
      {"...", false},  {"", false},     {".a", false},  {"a.", false},    {"%2", false},
      {"%2F", false},  {"%2E%2", false}, {"%252E", false},
  };
  for (const auto& [segment, dot] : cases) {
    EXPECT_EQ(platform::foundation::isDotSegment(segment), dot) << segment;
  }
}

TEST(UrlParse, TellsHttpAndHttpsFromEveryOtherSchemeInAnyLetterCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://host/x", true},     {"HTTPS://host/x", true},   {"hTtP:/path-only", true},
      {"http:///no-host", true},   {"file:///etc/passwd", false}, {"httpx://host/", false},
      {"http+unix://host/", false}, {"ftp://host/", false},     {"ws://host/", false},
      {"//host/x", false},         {"/x", false},               {"about:blank", false},
  };
  for (const auto& [text, web] : cases) {
    const auto url = Url::parse(text);
    ASSERT_TRUE(url.has_value()) << text;
    EXPECT_EQ(url->hasHttpScheme(), web) << text;
  }
}

}  // namespace

}  // namespace otvtest
