#include "Services/API/Entities/OTVOverlayDataHotspot.h"

#include <cstdint>

#include "Services/API/Entities/RecordFields.h"

namespace otv {

OTVOverlayDataHotspot::OTVOverlayDataHotspot(const platform::foundation::JsonObject& json) {
  json.read("dismiss", dismiss);
  std::int64_t left = 0;
  std::int64_t top = 0;
  json.read("position.left", left);
  json.read("position.top", top);
  position = platform::ui::Point{static_cast<double>(left), static_cast<double>(top)};
  std::int64_t width = 0;
  std::int64_t height = 0;
  json.read("size.width", width);
  json.read("size.height", height);
  size = platform::ui::Size{static_cast<double>(width), static_cast<double>(height)};
  json.read("properties", properties);
  json.read("assets", assets);
  readHeld(json, "poll", poll);
}

}  // namespace otv
