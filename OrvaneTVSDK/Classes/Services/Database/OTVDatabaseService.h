#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Database/Reference.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/Database/OTVDatabaseServiceProtocol.h"

namespace otv {

/// The library's user of the realtime database client. Only made shared (`make`). Its owner
/// decides how long it lives: the observers it registers hold it weakly, and when the last owner
/// lets it go, it ends what it began: every watch it started (its observers removed, as its stop
/// operations remove them) and its presence registration (the record deleted, as
/// `unregisterConcurrentViewer` does). It does not own its delegate (its owner, the player
/// controller), which is told nothing once it has gone.
///
/// Locations (ids go in unchanged; an id the database cannot store as a key (empty, longer than
/// 768 bytes, not valid UTF-8, or holding "/", ".", "#", "$", "[", "]" or a control character) is
/// refused with one console line, and the operation does nothing):
/// - "channels/<channel>/live": the channel status, reported to `channelDidChangeStatus`;
/// - "channels/<channel>/overlays": the overlays feed, each child reported as added, changed or
///   removed to `channelDidChangeOverlay` (the children present at the start arrive as added);
/// - "channels/<channel>/overlays/<overlay>": one overlay, reported to `overlayDidChange`;
/// - "channels/<channel>/streams/<stream>/viewers/<generated key>": the viewer's presence record;
///   unregistering deletes it and cancels the removal armed on the server for its disconnect, so
///   the server holds one such removal at most, however often the viewer switches streams.
/// A start for a location this service already watches is ignored; its stop removes the
/// observers that start registered. A watch the server refuses ends without a report, and a later
/// start watches again. Without a usable database (set-up could not open one) every operation
/// writes one console line and does nothing.
///
/// Several services may share one client: each removes only the observers it registered, so the
/// stop, the unregistration or the end of one leaves the others' watches as they were.
class OTVDatabaseService final : public OTVDatabaseServiceProtocol,
                                 public std::enable_shared_from_this<OTVDatabaseService> {
 public:
  /// Set-up: configures the realtime database client's default app from `Constants::Firebase`
  /// (the process keeps its first configuration) and keeps that database's root.
  static std::shared_ptr<OTVDatabaseService> make();
  /// A service on the given database root (hosts and tests that bring their own client).
  static std::shared_ptr<OTVDatabaseService> make(platform::database::Reference root);
  /// Ends its watches and its presence registration.
  ~OTVDatabaseService() override;

  std::shared_ptr<OTVDatabaseServiceDelegate> delegate() const override { return _delegate.lock(); }
  void setDelegate(std::weak_ptr<OTVDatabaseServiceDelegate> delegate) override { _delegate = std::move(delegate); }

  void startMonitoringChannel(const std::string& channelId) override;
  void stopMonitoringChannel(const std::string& channelId) override;
  void startMonitoringOverlays(const std::string& channelId) override;
  void stopMonitoringOverlays(const std::string& channelId) override;
  void startMonitoringOverlay(const std::string& channelId, const std::string& overlayId) override;
  void stopMonitoringOverlay(const std::string& channelId, const std::string& overlayId) override;
  void registerConcurrentViewer(const std::string& channelId, const std::string& streamId) override;
  void unregisterConcurrentViewer() override;

 private:
  struct Key {};

 public:
  explicit OTVDatabaseService(Key);
  OTVDatabaseService(Key, platform::database::Reference root);

 private:
  void prepare();
  static std::string getMonitoringChannelPath(const std::string& channelId);
  static std::string getMonitoringOverlaysPath(const std::string& channelId);
  static std::string getMonitoringOverlay(const std::string& channelId, const std::string& overlayId);
  static std::optional<OTVOverlay> getOverlay(const std::optional<platform::foundation::JsonObject>& info);

  /// The root when present and every id usable; otherwise nothing, after one console line.
  std::optional<platform::database::Reference> usableRoot(
      std::string_view operation, std::initializer_list<std::pair<const char*, const std::string*>> ids);
  /// Records a start for `path`; false when the path is watched already.
  bool beginWatching(const std::string& path) { return watched_.try_emplace(path).second; }
  void stopWatching(const std::string& path);
  /// Registers one observer of `path` whose end on the client's account ends the watch.
  void observe(const std::string& path, platform::database::EventType type,
               platform::database::Reference::Callback callback);
  void connectionChanged(const std::string& channelId, const std::string& streamId,
                         const platform::database::DataSnapshot& snapshot);

  std::weak_ptr<OTVDatabaseServiceDelegate> _delegate;
  std::optional<platform::database::Reference> ref;
  std::optional<platform::database::Reference> concurrentViewerRef;
  // The observers of each watched path, as this service registered them.
  std::map<std::string, std::vector<platform::database::Reference::ObserverHandle>> watched_;
  platform::database::Reference::ObserverHandle connectedObserver_ = 0;
};

}  // namespace otv
