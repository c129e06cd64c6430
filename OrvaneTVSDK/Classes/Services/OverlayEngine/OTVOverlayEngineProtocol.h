#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/Entities/OTVOverlay.h"
#include "Services/OverlayEngine/OTVOverlayEngineDelegate.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// The overlay engine as the player controller holds it: it is prepared with each channel that
/// starts to play and is fed the overlay records the realtime database reports. It is also a
/// listener of the player engine, whose states drive its timeline. Main thread only; no
/// operation fails or reports to its caller (problems are console lines).
class OTVOverlayEngineProtocol : public OTVPlayerViewPlayback {
 public:
  /// Overlay records by overlay id; an absent record stands for "no record under this id".
  using OverlayMap = std::map<std::string, std::optional<OTVOverlay>>;

  ~OTVOverlayEngineProtocol() override = default;

  /// The receiver of shows and link taps; not owned (none once it has gone).
  virtual std::shared_ptr<OTVOverlayEngineDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<OTVOverlayEngineDelegate> delegate) = 0;

  /// Gets ready for `channel`'s overlays: a channel with its timeline enabled and an overlay
  /// frame (`container`) gets a new, empty overlays container; any other channel leaves the engine
  /// without one, so its records get no views. The channel itself is not kept.
  virtual void prepare(const OTVChannel& channel) = 0;
  /// Drops every record and every view, then adds each present record of `overlays`.
  virtual void setOverlays(const OverlayMap& overlays) = 0;
  /// By whether a record is stored under `overlayId`: stored and given updates, stored and not
  /// given removes, not stored and given adds, neither does nothing. The add and the update act on
  /// the id the record itself carries.
  virtual void setOverlay(const std::string& overlayId, const std::optional<OTVOverlay>& overlay) = 0;
  /// Shows an enabled, live record that carries an id and has no view yet, and keeps it by id.
  virtual void addOverlayView(const OTVOverlay& overlay) = 0;
  /// Replaces the view of the record's id by a new one made from `overlay` (which may be none,
  /// when the record is no longer enabled or live). Records without an id are ignored.
  virtual void updateOverlayView(const OTVOverlay& overlay) = 0;
  /// Takes the view of `overlayId` away (when there is one) and forgets its record.
  virtual void removeOverlayView(const std::string& overlayId) = 0;
};

}  // namespace otv
