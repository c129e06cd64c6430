#include "Services/API/Entities/OTVPollChoice.h"

namespace otv {

OTVPollChoice::OTVPollChoice(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("text", text);
  json.read("vote", vote);
  json.read("totalVotes", totalVotes);
  json.read("votes", votes);
  if (votes) totalVotes = static_cast<std::int64_t>(votes->size());
}

}  // namespace otv
