#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/RunLoop.h"

namespace otvtest {

/// Sends `request` and runs the main loop until its completion has run (at most 10 s).
inline platform::net::HttpResult sendAndWait(platform::net::HttpClient& client, platform::net::HttpRequest request) {
  std::optional<platform::net::HttpResult> outcome;
  client.send(std::move(request), [&](const platform::net::HttpResult& result) { outcome = result; });
  EXPECT_TRUE(platform::runtime::RunLoop::main().runUntil([&] { return outcome.has_value(); }, 10.0));
  return outcome.value_or(platform::net::HttpResult{});
}

}  // namespace otvtest
