#include "Platform/Database/App.h"

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::database {

runtime::Service<App>& App::service() {
  static runtime::NeverDestroyed<runtime::Service<App>> app;
  return *app;
}

void App::configure(const Options& options, TransportFactory transports) {
  if (service().current()) {
    runtime::Log::line("Database: the default app is configured already; keeping the first configuration");
    return;
  }
  service().install(std::make_shared<App>(options, std::move(transports)));
}

std::shared_ptr<App> App::defaultApp() { return service().current(); }

std::shared_ptr<Database> App::database() {
  if (!opened_) {
    opened_ = true;
    database_ = Database::open(options_.databaseUrl, transports_);
  }
  return database_;
}

}  // namespace platform::database
