#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// The access token and its signature as the token service answers them. A value record.
struct TwitchToken {
  std::optional<std::string> token;  // "token"
  std::optional<std::string> sig;    // "sig"

  TwitchToken() = default;
  /// Decodes from one JSON object; never fails (an empty object gives both fields absent).
  explicit TwitchToken(const platform::foundation::JsonObject& json);

  friend bool operator==(const TwitchToken&, const TwitchToken&) = default;
};

}  // namespace otv
