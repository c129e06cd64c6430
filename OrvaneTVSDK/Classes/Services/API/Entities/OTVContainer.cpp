#include "Services/API/Entities/OTVContainer.h"

namespace otv {

OTVContainer::OTVContainer(const platform::foundation::JsonObject& json) {
  json.read("width", width);
  json.read("height", height);
}

}  // namespace otv
