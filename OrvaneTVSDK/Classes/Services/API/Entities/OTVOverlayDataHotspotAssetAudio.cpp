#include "Services/API/Entities/OTVOverlayDataHotspotAssetAudio.h"

namespace otv {

OTVOverlayDataHotspotAssetAudio::OTVOverlayDataHotspotAssetAudio(const platform::foundation::JsonObject&) {}

}  // namespace otv
