#pragma once

#include <memory>
#include <string>

#include "Platform/Runtime/Service.h"

#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/Entities/OTVOverlay.h"

namespace otv {

/// Records what the viewer watches with the analytics service. The shared instance sets up the
/// process's analytics client when it is made; each event is built from the channel, its
/// current stream, the overlay and the viewer id, and handed to that client. Nothing reaches
/// the caller: an event a guard stops, or the client refuses, ends in one console line
/// "KeenHelper, <operation>: can't add event[ because <reason>]", and nothing is retried.
class KeenHelper {
 public:
  /// The shared instance, made (and the analytics client set up) on first use unless another
  /// was installed.
  static platform::runtime::Service<KeenHelper>& service();
  /// `service().shared()`.
  static std::shared_ptr<KeenHelper> instance();

  virtual ~KeenHelper() = default;

  /// "VIDEO VIEW": "action" = "Play Channel Live", "stream_id", "stream_name", "channel_id",
  /// "channel_name", "channel_owner" (the channel's user), "stream", "viewer_id".
  virtual void addPlayingLiveChannelEvent(const OTVChannel& channel);
  /// "VIDEO VIEW": "action" = "Play Stream", "stream_id", "stream_name", "channel_id", "stream",
  /// "channel_owner" (the stream's user), "viewer_id".
  virtual void addPlayingStreamOrVODEvent(const OTVChannel& channel);
  /// "OVERLAY VIEW": "action" = "Play Stream", "name" = "OVERLAY VIEW", the live-channel keys,
  /// "overlay".
  virtual void addOverlayShowEvent(const OTVChannel& channel, const OTVOverlay& overlay);
  /// "OVERLAY CLICKED": "action" = "CLICK", "name" = "OVERLAY CLICKED", "target" (the link of
  /// the hotspot at the overlay's `hotspotIndex`, "" when it has none or the index is outside the
  /// list), the live-channel keys, "overlay". An overlay without data or hotspots sends nothing
  /// and prints nothing.
  virtual void addOverlayClickEvent(const OTVChannel& channel, const OTVOverlay& overlay);

 protected:
  /// Sets up the analytics client with the ids of `Constants::Keen` and the events API's base
  /// URL: the text that "OrvaneTVSDKKeen"'s "Base_Url_Environment" entry names, when present and
  /// non-empty, else the service's public address.
  KeenHelper();
};

}  // namespace otv
