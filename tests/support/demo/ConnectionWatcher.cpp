#include "ConnectionWatcher.h"

#include "Platform/Database/App.h"
#include "Platform/Database/DataSnapshot.h"

namespace demo {

// Shared with the database's callback, which may outlive the watcher.
struct ConnectionWatcher::State {
  Report report;
  bool everConnected = false;
  bool connected = false;
};

ConnectionWatcher::ConnectionWatcher(Report report) : state_(std::make_shared<State>(State{std::move(report)})) {}

ConnectionWatcher::~ConnectionWatcher() { state_->report = nullptr; }

bool ConnectionWatcher::watch() {
  if (watching_) return true;
  const auto app = platform::database::App::defaultApp();
  const auto database = app ? app->database() : nullptr;
  if (!database) return false;
  watching_ = true;
  database->root()
      .child(".info/connected")
      .observe(platform::database::EventType::value, [state = state_](const platform::database::DataSnapshot& now) {
        const bool connected = now.value().dump() == "true";
        if (!state->report || connected == state->connected) return;
        state->connected = connected;
        if (connected) {
          state->report(state->everConnected ? "realtime database connection back" : "realtime database connected");
          state->everConnected = true;
        } else if (state->everConnected) {
          state->report("realtime database connection lost: overlays stay as they are until it is back");
        }
      });
  return true;
}

}  // namespace demo
