#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVContainer.h"
#include "Services/API/Entities/OTVOverlay.h"
#include "Services/API/Entities/OTVPlayerSettings.h"
#include "Services/API/Entities/OTVStream.h"
#include "Services/API/Entities/OTVUser.h"

namespace otv {

/// A broadcaster's channel as the REST API delivers it. A value record, except that every copy
/// shares the one current stream object `live`.
struct OTVChannel {
  std::optional<std::string> id;  // "_id"
  std::optional<std::string> name;
  std::shared_ptr<OTVStream> live;          // the stream on air now (an object, not a flag)
  std::optional<std::string> thumbnailUrl;  // "thumbnail.url"
  std::optional<std::string> bannerUrl;     // "banner.url", as it arrives
  std::optional<OTVContainer> container;    // the overlay coordinate frame
  std::optional<std::vector<OTVOverlay>> overlays;
  std::optional<std::vector<OTVOverlay>> liveOverlays;  // "live_overlays"
  std::optional<OTVUser> user;                          // the owner
  bool owned = false;                                   // "isCurrentUserOwner"
  bool timelineEnabled = false;
  std::optional<OTVPlayerSettings> playerSettings;

  OTVChannel() = default;
  /// Decodes from one JSON object; never fails.
  explicit OTVChannel(const platform::foundation::JsonObject& json);

  /// Field by field; the current streams by value.
  friend bool operator==(const OTVChannel& a, const OTVChannel& b);
};

}  // namespace otv
