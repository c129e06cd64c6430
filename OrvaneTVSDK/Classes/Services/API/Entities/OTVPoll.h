#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Common/RawRepresentable.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVPollChoice.h"

namespace otv {

/// A poll of the broadcaster platform with its choices, as an overlay carries it and as the poll
/// and vote requests return it. A value record.
struct OTVPoll {
  enum class OTVPollType { straw };

  std::optional<std::string> id;  // "_id"
  OTVPollType type = OTVPollType::straw;
  std::optional<std::string> name;
  std::optional<std::string> question;
  std::optional<std::vector<OTVPollChoice>> choices;  // in the array's order
  std::optional<std::string> created;                 // as the API writes it, never parsed
  std::optional<std::string> closed;
  bool active = false;

  OTVPoll() = default;
  /// Decodes from one JSON object; never fails.
  explicit OTVPoll(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVPoll&, const OTVPoll&) = default;
};

/// Raw values "straw".
constexpr std::array<EnumCase<OTVPoll::OTVPollType>, 1> enumCases(OTVPoll::OTVPollType) {
  return {{
      {OTVPoll::OTVPollType::straw, "straw", "straw"},
  }};
}

}  // namespace otv
