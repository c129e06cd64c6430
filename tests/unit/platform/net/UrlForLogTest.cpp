#include "Platform/Net/UrlForLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Net/RedirectPolicy.h"
#include "Platform/Runtime/Log.h"

namespace otvtest {
namespace {

using platform::net::isDowngrade;
using platform::net::refusedRedirect;
using platform::net::urlForLog;

TEST(UrlForLog, ShowsSchemeHostPortAndPathOnly) {
  struct Case {
    std::string url;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"https://cdn.example/a/b.png", "https://cdn.example/a/b.png"},
      {"http://user:secret@cdn.example:8080/p?token=abc#frag", "http://cdn.example:8080/p"},
      {"https://[::1]:443/x?y", "https://[::1]:443/x"},
      {"https://cdn.example", "https://cdn.example"},
      {"/relative/path?q", "(not a URL)"},
      {"not a url at all\n", "(not a URL)"},
      {"https://cdn.example/" + std::string(400, 'a'), "https://cdn.example/" + std::string(140, 'a') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(urlForLog(c.url), c.shown) << c.url;
}

TEST(RedirectPolicy, RefusesOnlyHttpsToPlainHttpWithOneLine) {
  struct Case {
    std::string from;
    std::string to;
    bool downgrade;
  };
  const std::vector<Case> cases = {
      {"https://a.example/x", "http://b.example/y", true},   {"HTTPS://a.example/x", "Http://a.example/x", true},
      {"https://a.example/x", "https://b.example/y", false}, {"http://a.example/x", "https://b.example/y", false},
      {"http://a.example/x", "http://b.example/y", false},
  };
  for (const auto& c : cases) {
    platform::runtime::LogCapture log;
    EXPECT_EQ(isDowngrade(c.from, c.to), c.downgrade) << c.from << " -> " << c.to;
    EXPECT_EQ(refusedRedirect(c.from, c.to).has_value(), c.downgrade) << c.from << " -> " << c.to;
    EXPECT_EQ(log.lines().size(), c.downgrade ? 1u : 0u) << c.from << " -> " << c.to;
  }
  platform::runtime::LogCapture log;
  refusedRedirect("https://a.example/x?k=1", "http://b.example/y?k=2");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"HTTP: redirect from https to plain http refused "
                                                  "(https://a.example/x -> http://b.example/y)"});
}

}  // namespace
}  // namespace otvtest
