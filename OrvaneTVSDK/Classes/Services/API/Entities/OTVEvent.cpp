#include "Services/API/Entities/OTVEvent.h"

namespace otv {

OTVEvent::OTVEvent(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("start_frame", startFrame);
  json.read("end_frame", endFrame);
  json.read("overlayId", overlayId);
  json.read("eventType", eventType);
  json.read("channel", channelID);
  json.read("stream", streamID);
  json.read("action", action);
  json.read("start_second", startSecond);
  json.read("end_second", endSecond);
  json.read("user", user);
}

}  // namespace otv
