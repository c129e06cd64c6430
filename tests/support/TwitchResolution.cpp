#include "support/TwitchResolution.h"

#include <gtest/gtest.h>

#include "Platform/Runtime/RunLoop.h"

namespace otvtest {

TwitchOutcome resolveTwitchChannel(const std::shared_ptr<otv::TwitchStreamRetriever>& retriever,
                                   const std::string& channel) {
  auto outcome = std::make_shared<TwitchOutcome>();
  auto settled = std::make_shared<bool>(false);
  retriever->getStreamUrl(channel)
      .then([outcome, settled](const platform::foundation::Url& url) {
        outcome->url = url.toString();
        *settled = true;
      })
      .catch_([outcome, settled](const platform::runtime::Error& error) {
        const auto value = error.as<otv::TwitchErrors>();
        outcome->error = value ? otv::caseName(*value) : error.description();
        *settled = true;
      });
  EXPECT_TRUE(platform::runtime::RunLoop::main().runUntil([settled] { return *settled; }, 10)) << channel;
  return *outcome;
}

}  // namespace otvtest
