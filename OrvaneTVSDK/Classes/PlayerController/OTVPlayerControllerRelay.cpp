#include "PlayerController/OTVPlayerControllerRelay.h"

#include "OTVPlayerController.h"

namespace otv {

void OTVPlayerControllerRelay::channelDidChangeStatus(const std::string& channelId,
                                                      const std::optional<std::string>& streamId, bool live) {
  if (auto controller = controller_.lock()) controller->channelDidChangeStatus(channelId, streamId, live);
}

void OTVPlayerControllerRelay::channelDidChangeOverlay(const std::string& channelId,
                                                       OTVDatabaseServiceOverlayOperation operation,
                                                       const OTVOverlay& overlay) {
  if (auto controller = controller_.lock()) controller->channelDidChangeOverlay(channelId, operation, overlay);
}

void OTVPlayerControllerRelay::overlayDidChange(const std::string& channelId, const std::string& overlayId,
                                                const OTVOverlay& overlay) {
  if (auto controller = controller_.lock()) controller->overlayDidChange(channelId, overlayId, overlay);
}

void OTVPlayerControllerRelay::playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) {
  if (auto controller = controller_.lock()) controller->playerView(playerView, didChangeToState);
}

void OTVPlayerControllerRelay::playerView(OTVPlayerView& playerView, float didPlayTime) {
  if (auto controller = controller_.lock()) controller->playerView(playerView, didPlayTime);
}

void OTVPlayerControllerRelay::playerViewDidFail(OTVPlayerView& playerView, const std::string& description) {
  if (auto controller = controller_.lock()) controller->playerViewDidFail(playerView, description);
}

void OTVPlayerControllerRelay::overlayDidShow(const OTVOverlay& overlay) {
  if (auto controller = controller_.lock()) controller->overlayDidShow(overlay);
}

void OTVPlayerControllerRelay::requiredToOpenUrl(const OTVOverlay& overlay, const platform::foundation::Url& url) {
  if (auto controller = controller_.lock()) controller->requiredToOpenUrl(overlay, url);
}

}  // namespace otv
