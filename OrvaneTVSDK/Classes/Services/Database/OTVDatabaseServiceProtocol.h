#pragma once

#include <memory>
#include <string>

#include "Services/Database/OTVDatabaseServiceDelegate.h"

namespace otv {

/// The realtime database service: watches a channel's status, its overlays feed and single
/// overlays, and keeps the viewer's presence record. No operation returns a value or reports a
/// failure; every report goes to the delegate.
class OTVDatabaseServiceProtocol {
 public:
  virtual ~OTVDatabaseServiceProtocol() = default;

  /// The delegate, not owned (none once it has gone); it may be set or cleared at any time.
  virtual std::shared_ptr<OTVDatabaseServiceDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<OTVDatabaseServiceDelegate> delegate) = 0;

  virtual void startMonitoringChannel(const std::string& channelId) = 0;
  virtual void stopMonitoringChannel(const std::string& channelId) = 0;
  virtual void startMonitoringOverlays(const std::string& channelId) = 0;
  virtual void stopMonitoringOverlays(const std::string& channelId) = 0;
  virtual void startMonitoringOverlay(const std::string& channelId, const std::string& overlayId) = 0;
  virtual void stopMonitoringOverlay(const std::string& channelId, const std::string& overlayId) = 0;
  /// Starts this viewer's presence record for the stream; it is written each time the client
  /// reports a connection, with its removal on disconnect armed first.
  virtual void registerConcurrentViewer(const std::string& channelId, const std::string& streamId) = 0;
  /// Ends the presence registration, deleting its record.
  virtual void unregisterConcurrentViewer() = 0;
};

}  // namespace otv
