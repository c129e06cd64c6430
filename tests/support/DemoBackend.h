#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"

#include "support/PeerProcess.h"
#include "support/ScratchFolder.h"

namespace otvtest {

/// The demo's local backend (Demo/backend/backend.py) on free ports of 127.0.0.1 for the life of
/// the object, with host settings files for those ports in a scratch folder.
///
/// The constructor returns once the backend says it is ready and throws std::runtime_error when
/// it does not within `seconds`. Ending the object closes the backend's stdin, which stops it and
/// every process it started. Every line it printed so far is kept (`lines`, `waitForLine`).
class DemoBackend {
 public:
  explicit DemoBackend(double seconds = 90);

  const std::string& apiUrl() const { return apiUrl_; }
  const std::string& databaseUrl() const { return databaseUrl_; }
  const std::string& collectorUrl() const { return collectorUrl_; }
  /// The folder holding OrvaneTVSDKNetwork, OrvaneSDKFirebase and OrvaneTVSDKKeen for this backend.
  std::string settingsFolder() const { return settings_.path().string(); }

  /// Lines the backend printed by now (reading whatever is waiting, without blocking).
  const std::vector<std::string>& lines();
  /// Waits at most `seconds` for a line that starts with `prefix`, counting the lines already
  /// read; the line, or none.
  std::optional<std::string> waitForLine(const std::string& prefix, double seconds);

  /// GET /__state of the backend: votes, presence records and the broadcaster's writes.
  platform::foundation::Json state() const;
  /// The uploads the analytics collector received.
  platform::foundation::Json collected() const;

  /// One HTTP request to `url` on 127.0.0.1; the status (0 without a response) and the body.
  struct Response {
    int status = 0;
    std::string body;
  };
  static Response fetch(const std::string& method, const std::string& url);

  /// Stops the backend now (as the destructor does); its exit status.
  int stop() { return process_->terminate(); }

 private:
  ScratchFolder settings_;
  std::unique_ptr<PeerProcess> process_;
  std::vector<std::string> lines_;
  std::string apiUrl_;
  std::string databaseUrl_;
  std::string collectorUrl_;
};

}  // namespace otvtest
