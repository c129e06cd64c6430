#include "Services/API/Entities/OTVQueuePoint.h"

namespace otv {

OTVQueuePoint::OTVQueuePoint(const platform::foundation::JsonObject& json) { json.read("_id", id); }

}  // namespace otv
