#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/JsonValue.h"

namespace otv {

/// One choice of a poll with its vote totals. A value record.
struct OTVPollChoice {
  std::optional<std::string> id;  // "_id"
  std::optional<std::string> text;
  std::int64_t vote = 0;
  /// The number of votes: the length of `votes` whenever "votes" held an array, otherwise the
  /// number under "totalVotes".
  std::int64_t totalVotes = 0;
  std::optional<std::vector<platform::foundation::JsonValue>> votes;

  OTVPollChoice() = default;
  /// Decodes from one JSON object; never fails.
  explicit OTVPollChoice(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVPollChoice&, const OTVPollChoice&) = default;
};

}  // namespace otv
