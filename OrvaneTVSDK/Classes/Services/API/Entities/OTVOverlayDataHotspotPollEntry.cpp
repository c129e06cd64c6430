#include "Services/API/Entities/OTVOverlayDataHotspotPollEntry.h"

#include "Extensions/String+Extensions.h"

namespace otv {

OTVOverlayDataHotspotPollEntry::OTVOverlayDataHotspotPollEntry(const platform::foundation::JsonObject& json) {
  json.read("title", title);
  json.read("image.url", imageUrl);
  imageUrl = fixUrlAddress(imageUrl);
  json.read("votes", votes);
}

}  // namespace otv
