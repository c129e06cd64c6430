#pragma once

#include <string>
#include <vector>

typedef struct _GSocketConnection GSocketConnection;
typedef struct _GSource GSource;

namespace demo {

/// Tells at once when the backend's process ends: it holds one idle connection to each address
/// given, and the system closes them all when the process that accepted them ends (Ctrl-C in a
/// terminal ends the backend with the app). A connection that closes while its address still
/// accepts new ones tells nothing. Main thread only, on the default main context; neither copied
/// nor moved (its sources point at it).
class BackendWatch {
 public:
  /// Connects to each URL's host and port now (at most a second each, as BackendProbe does); an
  /// address that accepts no connection counts as gone at once.
  explicit BackendWatch(const std::vector<std::string>& urls);
  ~BackendWatch();
  BackendWatch(const BackendWatch&) = delete;
  BackendWatch& operator=(const BackendWatch&) = delete;

  /// Whether one of the addresses has stopped accepting connections.
  bool gone() const { return gone_; }

 private:
  std::vector<GSocketConnection*> connections_;
  std::vector<GSource*> sources_;
  bool gone_ = false;
};

}  // namespace demo
