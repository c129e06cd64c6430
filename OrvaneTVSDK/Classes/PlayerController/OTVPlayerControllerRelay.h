#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Services/Database/OTVDatabaseServiceDelegate.h"
#include "Services/OverlayEngine/OTVOverlayEngineDelegate.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

class OTVPlayerController;

/// Stands in for the player controller wherever something the controller holds must call it back
/// (database service delegate, player engine listener, overlay engine delegate): it passes each
/// call on while the controller lives and drops it afterwards, so those holders never keep the
/// controller alive.
class OTVPlayerControllerRelay final : public OTVDatabaseServiceDelegate,
                                       public OTVPlayerViewPlayback,
                                       public OTVOverlayEngineDelegate {
 public:
  explicit OTVPlayerControllerRelay(std::weak_ptr<OTVPlayerController> controller)
      : controller_(std::move(controller)) {}

  void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId,
                              bool live) override;
  void channelDidChangeOverlay(const std::string& channelId, OTVDatabaseServiceOverlayOperation operation,
                               const OTVOverlay& overlay) override;
  void overlayDidChange(const std::string& channelId, const std::string& overlayId, const OTVOverlay& overlay) override;

  void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) override;
  void playerView(OTVPlayerView& playerView, float didPlayTime) override;
  void playerViewDidFail(OTVPlayerView& playerView, const std::string& description) override;

  void overlayDidShow(const OTVOverlay& overlay) override;
  void requiredToOpenUrl(const OTVOverlay& overlay, const platform::foundation::Url& url) override;

 private:
  std::weak_ptr<OTVPlayerController> controller_;
};

}  // namespace otv
