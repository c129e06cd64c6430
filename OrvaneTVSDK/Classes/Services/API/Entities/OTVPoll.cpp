#include "Services/API/Entities/OTVPoll.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
using PollType = OTVPoll::OTVPollType;
constexpr platform::foundation::EnumCase<PollType> kPollTypes[] = {{PollType::straw, "straw", "straw"}};
}  // namespace

OTVPoll::OTVPoll(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("type", type);
  json.read("name", name);
  json.read("question", question);
  json.read("choices", choices);
  json.read("created", created);
  json.read("closed", closed);
  json.read("active", active);
}

std::string_view rawValue(PollType type) { return platform::foundation::rawValueOfCase(kPollTypes, type); }
std::optional<PollType> fromRawValue(std::string_view text, std::type_identity<PollType>) {
  return platform::foundation::caseWithRawValue(kPollTypes, text);
}
std::string_view caseName(PollType type) { return platform::foundation::nameOfCase(kPollTypes, type); }

}  // namespace otv
