#pragma once

#include <memory>

#include "Platform/Database/Database.h"
#include "Platform/Database/Options.h"
#include "Platform/Database/Transport.h"
#include "Platform/Runtime/Service.h"

namespace platform::database {

/// The process's default app: the options it was configured with and its database client.
class App {
 public:
  /// Configures the default app. The first configuration of the process holds; a later one
  /// writes a console line and changes nothing. `transports` serves tests (the websocket transport when empty).
  static void configure(const Options& options, TransportFactory transports = {});
  /// The default app, or null before `configure`.
  static std::shared_ptr<App> defaultApp();
  /// Holds the default app; there is none until `configure` or an install (tests install an app
  /// on an in-memory server).
  static runtime::Service<App>& service();

  const Options& options() const { return options_; }
  /// The app's database client, opened on first use and kept for the life of the app; null (with
  /// a console line) when the database URL cannot be used.
  std::shared_ptr<Database> database();

  App(Options options, TransportFactory transports) : options_(std::move(options)), transports_(std::move(transports)) {}

 private:
  Options options_;
  TransportFactory transports_;
  std::shared_ptr<Database> database_;
  bool opened_ = false;
};

}  // namespace platform::database
