#include "Services/API/Entities/OTVOverlayDataHotspotAssetVideo.h"

namespace otv {

OTVOverlayDataHotspotAssetVideo::OTVOverlayDataHotspotAssetVideo(const platform::foundation::JsonObject&) {}

}  // namespace otv
