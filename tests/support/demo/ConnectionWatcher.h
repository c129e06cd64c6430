#pragma once

#include <functional>
#include <memory>
#include <string>

namespace demo {

/// Tells, one line each, when the SDK's realtime database connection is lost and when it is back
/// ("realtime database connected" the first time), from the database client's ".info/connected".
/// A loss is told once it has lasted half a second (a return sooner tells nothing), so that a
/// wind-down that stops the backend with the app (Ctrl-C in a terminal) is seen first and no loss
/// is told for it.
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
  /// The run is winding down: the connection closes with it (and with a backend stopped by the
  /// same Ctrl-C), which is no loss. Nothing more is told.
  void windDown();

 private:
  struct State;
  std::shared_ptr<State> state_;
  bool watching_ = false;
};

}  // namespace demo
