#include "ConnectionWatcher.h"

#include "Platform/Database/App.h"
#include "Platform/Database/DataSnapshot.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"

namespace demo {

namespace {

// How long a loss lasts before it is told. Shorter than the client's first reconnection backoff
// (1 s), so that a backend's drop is told, and longer than the host takes to see a Ctrl-C that
// stopped the backend with it (one main-loop turn).
constexpr double kLossGraceSeconds = 0.5;

}  // namespace

// Shared with the database's callback, which may outlive the watcher.
struct ConnectionWatcher::State {
  Report report;
  bool everConnected = false;
  bool connected = false;
  bool toldLost = false;
  platform::runtime::Timer pendingLoss;
};

ConnectionWatcher::ConnectionWatcher(Report report) : state_(std::make_shared<State>()) {
  state_->report = std::move(report);
}

ConnectionWatcher::~ConnectionWatcher() { windDown(); }

void ConnectionWatcher::windDown() {
  state_->report = nullptr;
  state_->pendingLoss.cancel();
}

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
        state->pendingLoss.cancel();
        if (connected) {
          if (!state->everConnected) state->report("realtime database connected");
          if (state->toldLost) state->report("realtime database connection back");
          state->everConnected = true;
          state->toldLost = false;
        } else if (state->everConnected) {
          state->pendingLoss =
              platform::runtime::RunLoop::main().schedule(kLossGraceSeconds, false, [weak = std::weak_ptr(state)] {
                const auto state = weak.lock();
                if (!state || !state->report || state->connected) return;
                state->toldLost = true;
                state->report("realtime database connection lost: overlays stay as they are until it is back");
              });
        }
      });
  return true;
}

}  // namespace demo
