#pragma once

#include <memory>

#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "support/InertPlayerView.h"

namespace otvbench {

/// An overlay engine on a 1280x720 root view of its own, prepared for a channel with a timeline
/// and told `player` plays.
inline std::shared_ptr<otv::OTVOverlayEngine> playingEngine(otvtest::InertPlayerView& player) {
  auto root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 1280, 720));
  auto engine = std::make_shared<otv::OTVOverlayEngine>(root);
  otv::OTVChannel channel;
  channel.timelineEnabled = true;
  channel.container = otv::OTVContainer();
  engine->prepare(channel);
  engine->playerView(player, otv::OTVPlayerState::playing);
  return engine;
}

}  // namespace otvbench
