#include "Platform/Database/App.h"

#include "Platform/Runtime/Log.h"

namespace platform::database {
namespace {

// Deliberately never destroyed: the default app lives as long as the process.
std::shared_ptr<App>& defaultSlot() {
  static auto* slot = new std::shared_ptr<App>();
  return *slot;
}

}  // namespace

void App::configure(const Options& options, TransportFactory transports) {
  auto& slot = defaultSlot();
  if (slot) {
    runtime::Log::line("Database: the default app is configured already; keeping the first configuration");
    return;
  }
  slot = std::make_shared<App>(options, std::move(transports));
}

std::shared_ptr<App> App::defaultApp() { return defaultSlot(); }

void App::resetForTesting() { defaultSlot().reset(); }

std::shared_ptr<Database> App::database() {
  if (!opened_) {
    opened_ = true;
    database_ = Database::open(options_.databaseUrl, transports_);
  }
  return database_;
}

}  // namespace platform::database
