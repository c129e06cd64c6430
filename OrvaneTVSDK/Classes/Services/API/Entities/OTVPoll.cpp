#include "Services/API/Entities/OTVPoll.h"

namespace otv {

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

}  // namespace otv
