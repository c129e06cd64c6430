#include "Helpers/KeenHelper.h"

#include <optional>
#include <utility>

#include "Common/Constants.h"
#include "Common/SettingsHelper.h"
#include "Helpers/Identifier.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace otv {

namespace {

using platform::analytics::AnalyticsClient;
using platform::analytics::Event;

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

std::string ownerId(const std::optional<OTVUser>& user) { return text(user->id); }

std::string keenBaseUrl() {
  const auto settings = SettingsHelper::loadPlist("OrvaneTVSDKKeen");
  if (!settings) return platform::analytics::KeenConfiguration::defaultBaseUrl;
  const std::string* environment = platform::foundation::textEntry(*settings, "Base_Url_Environment");
  const std::string* value = environment ? platform::foundation::textEntry(*settings, *environment) : nullptr;
  return value && !value->empty() ? *value : platform::analytics::KeenConfiguration::defaultBaseUrl;
}

void cannotAdd(const std::string& operation, const std::string& reason = "") {
  platform::runtime::Log::line("KeenHelper, " + operation + ": can't add event" +
                               (reason.empty() ? "" : " because " + reason));
}

// Hands the event to the shared client; a refusal is told in one line and dropped.
void send(const std::string& operation, const Event& event, const std::string& collection) {
  auto client = AnalyticsClient::shared();
  if (!client || client->addEvent(event, collection)) cannotAdd(operation);
}

// The stream and the owner an event needs; nothing (after the reason's line) when one is missing.
struct Sources {
  std::shared_ptr<OTVStream> stream;
  const std::optional<OTVUser>* owner;
};
std::optional<Sources> sources(const std::string& operation, const OTVChannel& channel, bool ownerFromStream) {
  if (!channel.live) {
    cannotAdd(operation, "STREAM is not exists");
    return std::nullopt;
  }
  const auto& owner = ownerFromStream ? channel.live->user() : channel.user;
  if (!owner) {
    cannotAdd(operation, ownerFromStream ? "USER in the STREAM is not exists" : "USER in the CHANNEL is not exists");
    return std::nullopt;
  }
  return Sources{channel.live, &owner};
}

// The keys the live-channel and the two overlay events share.
void addChannelKeys(Event& event, const OTVChannel& channel, const Sources& from) {
  event.emplace("stream_id", text(from.stream->id()));
  event.emplace("stream_name", text(from.stream->name()));
  event.emplace("channel_id", text(channel.id));
  event.emplace("channel_name", text(channel.name));
  event.emplace("channel_owner", ownerId(*from.owner));
  event.emplace("stream", from.stream->serialize());
}

std::string viewerId() { return text(Identifier::instance()->getValue()); }

}  // namespace

platform::runtime::Service<KeenHelper>& KeenHelper::service() {
  static platform::runtime::NeverDestroyed<platform::runtime::Service<KeenHelper>> helper(
      [] { return std::shared_ptr<KeenHelper>(new KeenHelper()); });
  return *helper;
}

std::shared_ptr<KeenHelper> KeenHelper::instance() { return service().shared(); }

KeenHelper::KeenHelper() {
  platform::analytics::KeenConfiguration configuration;
  configuration.projectId = Constants::Keen::projectId();
  configuration.writeKey = Constants::Keen::writeKey();
  configuration.readKey = Constants::Keen::readKey();
  configuration.baseUrl = keenBaseUrl();
  AnalyticsClient::setupShared(configuration);
}

void KeenHelper::addPlayingLiveChannelEvent(const OTVChannel& channel) {
  const std::string operation = "addPlayingLiveChannelEvent";
  auto from = sources(operation, channel, false);
  if (!from) return;
  Event event{{"action", "Play Channel Live"}};
  addChannelKeys(event, channel, *from);
  event.emplace("viewer_id", viewerId());
  send(operation, event, "VIDEO VIEW");
}

void KeenHelper::addPlayingStreamOrVODEvent(const OTVChannel& channel) {
  const std::string operation = "addPlayingStreamOrVODEvent";
  auto from = sources(operation, channel, true);
  if (!from) return;
  Event event{{"action", "Play Stream"},
              {"stream_id", text(from->stream->id())},
              {"stream_name", text(from->stream->name())},
              {"channel_id", text(channel.id)},
              {"stream", from->stream->serialize()},
              {"channel_owner", ownerId(*from->owner)},
              {"viewer_id", viewerId()}};
  send(operation, event, "VIDEO VIEW");
}

void KeenHelper::addOverlayShowEvent(const OTVChannel& channel, const OTVOverlay& overlay) {
  const std::string operation = "addOverlayShowEvent";
  auto from = sources(operation, channel, false);
  if (!from) return;
  Event event{{"action", "Play Stream"}, {"name", "OVERLAY VIEW"}};
  addChannelKeys(event, channel, *from);
  event.emplace("overlay", overlay.serialize());
  event.emplace("viewer_id", viewerId());
  send(operation, event, "OVERLAY VIEW");
}

void KeenHelper::addOverlayClickEvent(const OTVChannel& channel, const OTVOverlay& overlay) {
  const std::string operation = "addOverlayClickEvent";
  auto from = sources(operation, channel, false);
  if (!from) return;
  if (!overlay.data || !overlay.data->hotspots) return;
  const auto& hotspots = *overlay.data->hotspots;
  const std::int64_t index = overlay.data->hotspotIndex;
  std::string target;
  if (index >= 0 && static_cast<std::size_t>(index) < hotspots.size() && hotspots[index].properties) {
    target = text(hotspots[index].properties->href);
  }
  Event event{{"action", "CLICK"}, {"name", "OVERLAY CLICKED"}, {"target", target}};
  addChannelKeys(event, channel, *from);
  event.emplace("overlay", overlay.serialize());
  event.emplace("viewer_id", viewerId());
  send(operation, event, "OVERLAY CLICKED");
}

}  // namespace otv
