// JSON text from the REST API or the realtime database, decoded into channel and overlay records.
#include "FuzzSupport.h"
#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/Entities/OTVOverlay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::foundation::JsonObject;
  otvfuzz::silenceConsole();
  const std::string_view text = otvfuzz::text(data, size);
  if (auto object = JsonObject::parse(text)) {
    const otv::OTVChannel channel(*object);
    const otv::OTVOverlay overlay(*object);
    otvfuzz::require(overlay == otv::OTVOverlay(*object));
    (void)overlay.getOverlayType();
    (void)platform::foundation::toJsonText(overlay.serialize());
    (void)object->asValue().dump();
  }
  if (auto list = JsonObject::parseList(text)) {
    for (const JsonObject& element : *list) (void)otv::OTVOverlay(element).serialize();
  }
  return 0;
}
