#include "Services/API/Entities/OTVEventType.h"

namespace otv {

OTVEventType::OTVEventType(const platform::foundation::JsonObject& json) {
  json.read("type", type);
  json.read("name", name);
}

}  // namespace otv
