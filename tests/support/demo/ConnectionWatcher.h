#pragma once

#include <functional>
#include <memory>
#include <string>

namespace demo {

/// Tells, one line each, when the SDK's realtime database connection is lost and when it is back
/// ("realtime database connected" the first time), from the database client's ".info/connected".
///
/// `watch` starts watching once the SDK has opened its database client, which it does when it
/// plays a channel: it returns false (and may be called again) until then. The SDK ends every
/// watch of that location when it ends a channel's viewer presence, so a host that plays another
/// channel watches again. Main thread only; nothing is reported once the watcher is gone.
class ConnectionWatcher {
 public:
  using Report = std::function<void(const std::string& line)>;

  explicit ConnectionWatcher(Report report);
  ~ConnectionWatcher();
  ConnectionWatcher(const ConnectionWatcher&) = delete;
  ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

  bool watch();

 private:
  struct State;
  std::shared_ptr<State> state_;
  bool watching_ = false;
};

}  // namespace demo
