#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Helpers/Twitch/TwitchStreamRetriever.h"

namespace otvtest {

/// What one Twitch exchange settled with: the playlist URL's text, or the TwitchErrors case name
/// (another error's description).
struct TwitchOutcome {
  std::optional<std::string> url;
  std::optional<std::string> error;
};

/// Runs `retriever`'s exchange for `channel` on the main run loop until it settles (at most 10 s
/// of loop time; a test failure when it does not).
TwitchOutcome resolveTwitchChannel(const std::shared_ptr<otv::TwitchStreamRetriever>& retriever,
                                   const std::string& channel);

}  // namespace otvtest
