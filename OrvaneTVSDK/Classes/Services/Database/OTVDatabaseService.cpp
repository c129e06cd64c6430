#include "Platform/Foundation/Json.h"
#include "Services/Database/OTVDatabaseService.h"

#include <glib.h>

#include <map>
#include <utility>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/Identifier.h"
#include "Platform/Database/App.h"
#include "Platform/Database/Path.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"

namespace otv {

using platform::database::DataSnapshot;
using platform::database::EventType;
using platform::database::Reference;
using platform::foundation::JsonObject;
using platform::foundation::oneLineText;
using platform::runtime::Log;

namespace {

constexpr const char* kConnectedPath = ".info/connected";

// The snapshot's value when it is an object, else an empty object.
JsonObject objectOf(const DataSnapshot& snapshot) { return snapshot.value().asObject().value_or(JsonObject()); }

// Whether `value` holds more than `most` values, itself included; stops counting past `most`.
bool holdsMoreValuesThan(const platform::foundation::Json& value, std::size_t most) {
  std::vector<const platform::foundation::Json*> pending{&value};
  std::size_t counted = 0;
  while (!pending.empty()) {
    const platform::foundation::Json* next = pending.back();
    pending.pop_back();
    if (++counted + pending.size() > most) return true;
    if (next->is_structured()) {
      for (const auto& child : *next) pending.push_back(&child);
    }
  }
  return false;
}

// An overlay record as the engine takes it. A record holds a few hundred values (the demo's poll,
// 78), while one answer may hold thousands of records: one record past the bound a whole message
// once had is not decoded (its decoding and views would hold the loop for a second), but taken as
// disabled, keeping its id, so that the view of an earlier state of it goes.
JsonObject overlayRecordOf(const DataSnapshot& snapshot) {
  const platform::foundation::Json& value = platform::foundation::JsonAccess::json(snapshot.value());
  if (!holdsMoreValuesThan(value, platform::foundation::kMaxJsonValues)) return objectOf(snapshot);
  platform::foundation::Json kept = {{"enabled", false}};
  if (const auto id = value.find("id"); id != value.end() && id->is_string()) kept["id"] = *id;
  Log::line("OTVDatabaseService: the overlay record " + oneLineText(snapshot.key().value_or("")) +
            " holds more than " + std::to_string(platform::foundation::kMaxJsonValues) +
            " values and is taken as disabled");
  return platform::foundation::JsonAccess::object(std::move(kept)).value_or(JsonObject());
}

}  // namespace

std::shared_ptr<OTVDatabaseService> OTVDatabaseService::make() { return std::make_shared<OTVDatabaseService>(Key{}); }

std::shared_ptr<OTVDatabaseService> OTVDatabaseService::make(Reference root) {
  return std::make_shared<OTVDatabaseService>(Key{}, std::move(root));
}

OTVDatabaseService::OTVDatabaseService(Key) { prepare(); }

OTVDatabaseService::OTVDatabaseService(Key, Reference root) : ref(std::move(root)) {}

OTVDatabaseService::~OTVDatabaseService() {
  // What the service began must not outlive it: a watch would keep the server sending, and the
  // presence record would count a viewer that has gone.
  if (!ref) return;
  for (const auto& [path, observers] : watched_) {
    for (auto handle : observers) ref->removeObserver(handle);
  }
  watched_.clear();
  if (concurrentViewerRef) unregisterConcurrentViewer();
}

void OTVDatabaseService::prepare() {
  platform::database::Options options;
  options.googleAppId = Constants::Firebase::googleAppId();
  options.bundleId = Constants::Firebase::bundleId();
  options.gcmSenderId = Constants::Firebase::gcmSenderId();
  options.apiKey = Constants::Firebase::apiKey();
  options.clientId = Constants::Firebase::clientId();
  options.trackingId = Constants::Firebase::googleAppId();
  options.androidClientId = Constants::Firebase::clientId();
  options.databaseUrl = Constants::Firebase::databaseUrl();
  options.storageBucket = Constants::Firebase::storageBucket();
  options.deepLinkUrlScheme = "";
  platform::database::App::configure(options);
  auto database = platform::database::App::defaultApp()->database();
  if (database) ref = database->root();
}

std::string OTVDatabaseService::getMonitoringChannelPath(const std::string& channelId) {
  return "channels/" + channelId + "/live";
}

std::string OTVDatabaseService::getMonitoringOverlaysPath(const std::string& channelId) {
  return "channels/" + channelId + "/overlays";
}

std::string OTVDatabaseService::getMonitoringOverlay(const std::string& channelId, const std::string& overlayId) {
  return "channels/" + channelId + "/overlays/" + overlayId;
}

std::optional<OTVOverlay> OTVDatabaseService::getOverlay(const std::optional<JsonObject>& info) {
  if (!info) return std::nullopt;
  return OTVOverlay(*info);
}

std::optional<Reference> OTVDatabaseService::usableRoot(
    std::string_view operation, std::initializer_list<std::pair<const char*, const std::string*>> ids) {
  std::string prefix = "OTVDatabaseService, " + std::string(operation) + ": ";
  for (const auto& [name, id] : ids) {
    if (!platform::database::isValidKey(*id)) {
      Log::line(prefix + "refused the unusable id " + name + "=" + platform::foundation::quotedLogText(*id));
      return std::nullopt;
    }
  }
  if (!ref) {
    Log::line(prefix + "no realtime database");
    return std::nullopt;
  }
  return ref;
}

void OTVDatabaseService::stopWatching(const std::string& path) {
  auto found = watched_.find(path);
  if (found == watched_.end()) return;
  const auto observers = std::move(found->second);
  watched_.erase(found);
  for (auto handle : observers) ref->removeObserver(handle);
}

void OTVDatabaseService::observe(const std::string& path, EventType type, Reference::Callback callback) {
  const auto handle =
      ref->child(path).observe(type, std::move(callback), [weak = weak_from_this(), path](const std::string&) {
        if (auto self = weak.lock()) self->watched_.erase(path);
      });
  auto found = watched_.find(path);
  if (found != watched_.end() && handle != 0) found->second.push_back(handle);
}

void OTVDatabaseService::startMonitoringChannel(const std::string& channelId) {
  auto root = usableRoot("startMonitoringChannel", {{"channelId", &channelId}});
  std::string path = getMonitoringChannelPath(channelId);
  if (!root || !beginWatching(path)) return;
  observe(path, EventType::value, [weak = weak_from_this(), channelId](const DataSnapshot& snapshot) {
    const auto self = weak.lock();
    if (!self) return;
    JsonObject status = objectOf(snapshot);
    std::optional<std::string> streamId = status.text("id");
    bool live = status.boolean("live").value_or(false);
    if (auto delegate = self->delegate()) delegate->channelDidChangeStatus(channelId, streamId, live);
    Log::line("monitorChannel info, channelId=" + oneLineText(channelId) +
              ", streamId=" + platform::foundation::logText(streamId) + ", live:" + (live ? "true" : "false"));
  });
}

void OTVDatabaseService::stopMonitoringChannel(const std::string& channelId) {
  if (usableRoot("stopMonitoringChannel", {{"channelId", &channelId}})) {
    stopWatching(getMonitoringChannelPath(channelId));
  }
}

void OTVDatabaseService::startMonitoringOverlays(const std::string& channelId) {
  auto root = usableRoot("startMonitoringOverlays", {{"channelId", &channelId}});
  std::string path = getMonitoringOverlaysPath(channelId);
  if (!root || !beginWatching(path)) return;
  const std::pair<EventType, OTVDatabaseServiceOverlayOperation> observers[] = {
      {EventType::childAdded, OTVDatabaseServiceOverlayOperation::added},
      {EventType::childRemoved, OTVDatabaseServiceOverlayOperation::removed},
      {EventType::childChanged, OTVDatabaseServiceOverlayOperation::changed},
  };
  for (const auto& observer : observers) {
    auto operation = observer.second;
    observe(path, observer.first, [weak = weak_from_this(), channelId, operation](const DataSnapshot& snapshot) {
      const auto self = weak.lock();
      if (!self) return;
      auto overlay = getOverlay(overlayRecordOf(snapshot));
      if (auto delegate = self->delegate()) delegate->channelDidChangeOverlay(channelId, operation, *overlay);
      Log::line("monitorOverlays, channelId=" + oneLineText(channelId) + ", " + std::string(caseName(operation)));
    });
  }
}

void OTVDatabaseService::stopMonitoringOverlays(const std::string& channelId) {
  if (usableRoot("stopMonitoringOverlays", {{"channelId", &channelId}})) {
    stopWatching(getMonitoringOverlaysPath(channelId));
  }
}

void OTVDatabaseService::startMonitoringOverlay(const std::string& channelId, const std::string& overlayId) {
  auto root = usableRoot("startMonitoringOverlay", {{"channelId", &channelId}, {"overlayId", &overlayId}});
  std::string path = getMonitoringOverlay(channelId, overlayId);
  if (!root || !beginWatching(path)) return;
  observe(path, EventType::value, [weak = weak_from_this(), channelId, overlayId](const DataSnapshot& snapshot) {
    const auto self = weak.lock();
    if (!self) return;
    auto overlay = getOverlay(overlayRecordOf(snapshot));
    if (auto delegate = self->delegate()) delegate->overlayDidChange(channelId, overlayId, *overlay);
    Log::line("monitorOverlay, channelId=" + oneLineText(channelId) + ", overlayId=" + oneLineText(overlayId));
  });
}

void OTVDatabaseService::stopMonitoringOverlay(const std::string& channelId, const std::string& overlayId) {
  if (usableRoot("stopMonitoringOverlay", {{"channelId", &channelId}, {"overlayId", &overlayId}})) {
    stopWatching(getMonitoringOverlay(channelId, overlayId));
  }
}

void OTVDatabaseService::registerConcurrentViewer(const std::string& channelId, const std::string& streamId) {
  auto root = usableRoot("registerConcurrentViewer", {{"channelId", &channelId}, {"streamId", &streamId}});
  if (!root) return;
  if (concurrentViewerRef) unregisterConcurrentViewer();
  concurrentViewerRef = root->child("channels/" + channelId + "/streams/" + streamId + "/viewers/").childByAutoId();
  connectedObserver_ =
      root->child(kConnectedPath)
          .observe(EventType::value, [weak = weak_from_this(), channelId, streamId](const DataSnapshot& snapshot) {
            if (auto self = weak.lock()) self->connectionChanged(channelId, streamId, snapshot);
          });
}

void OTVDatabaseService::connectionChanged(const std::string& channelId, const std::string& streamId,
                                           const DataSnapshot& snapshot) {
  if (snapshot.integerValue() != 1 || !concurrentViewerRef) return;
  std::map<std::string, std::string> record = {
      {"channel", channelId},
      {"stream", streamId},
      {"viewer", Identifier::instance()->getValue().value_or("")},
  };
  concurrentViewerRef->onDisconnectRemoveValue();
  concurrentViewerRef->setValue(record);
  Log::line("registerConcurrentViewer, channelId=" + oneLineText(channelId) + ", streamId=" + oneLineText(streamId));
}

void OTVDatabaseService::unregisterConcurrentViewer() {
  if (!ref) {
    Log::line("OTVDatabaseService, unregisterConcurrentViewer: no realtime database");
    return;
  }
  if (concurrentViewerRef) {
    // The removal armed for the record's disconnect goes too: the server would hold it for the
    // connection's life, one more for every registration.
    concurrentViewerRef->cancelDisconnectOperations();
    concurrentViewerRef->removeValue();
  }
  concurrentViewerRef.reset();
  ref->removeObserver(std::exchange(connectedObserver_, 0));
}

}  // namespace otv
