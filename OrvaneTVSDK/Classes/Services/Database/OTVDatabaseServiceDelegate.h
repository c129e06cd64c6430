#pragma once

#include <optional>
#include <string>

#include "Services/API/Entities/OTVOverlay.h"
#include "Services/Database/OTVDatabaseServiceOverlayOperation.h"

namespace otv {

/// What the database service reports, one call at a time on the main thread.
class OTVDatabaseServiceDelegate {
 public:
  virtual ~OTVDatabaseServiceDelegate() = default;

  /// The channel status monitor of `channelId` saw a value: the channel's current stream id (when
  /// the status holds one as text) and whether the channel is live.
  virtual void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId,
                                      bool live) = 0;
  /// The overlays feed of `channelId` saw a child added, changed or removed; for a removal the
  /// overlay is the record as it was.
  virtual void channelDidChangeOverlay(const std::string& channelId, OTVDatabaseServiceOverlayOperation operation,
                                       const OTVOverlay& overlay) = 0;
  /// The single-overlay monitor of `overlayId` saw a value.
  virtual void overlayDidChange(const std::string& channelId, const std::string& overlayId, const OTVOverlay& overlay) = 0;
};

}  // namespace otv
