#include "Platform/Net/RedirectPolicy.h"

#include <gtest/gtest.h>

namespace otvtest {
namespace {

TEST(RedirectPolicyTest, OnlyARedirectionFromHttpsToHttpIsADowngrade) {
  struct Case {
    const char* from;
    const char* to;
    bool downgrade;
  };
  for (const Case& c :
       {Case{"https://a.example/x", "http://a.example/x", true}, Case{"HTTPS://a.example/", "Http://b.example/", true},
        Case{"https://a.example/", "https://b.example/", false}, Case{"http://a.example/", "https://a.example/", false},
        Case{"http://a.example/", "http://b.example/", false}, Case{"https://a.example/", "httpx://b.example/", false},
        Case{"https:", "http:", true}, Case{"", "http://a.example/", false}}) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(platform::net::isRedirectDowngrade(c.from, c.to), c.downgrade);
  }
}

}  // namespace
}  // namespace otvtest
