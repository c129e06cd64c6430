#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/Database.h"
#include "Testing/Database/FakeServer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Services/Database/OTVDatabaseService.h"
#include "support/TestEnvironment.h"

namespace otv::test {

/// Every report the service made, as one line each.
class RecordingDelegate : public OTVDatabaseServiceDelegate {
 public:
  void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId, bool live) override {
    reports.push_back("status " + channelId + " " + streamId.value_or("<none>") + " " + (live ? "true" : "false"));
  }
  void channelDidChangeOverlay(const std::string& channelId, OTVDatabaseServiceOverlayOperation operation,
                               const OTVOverlay& overlay) override {
    static const char* names[] = {"added", "changed", "removed"};
    reports.push_back(std::string("overlays ") + channelId + " " + names[hashValue(operation)] + " " + describe(overlay));
  }
  void overlayDidChange(const std::string& channelId, const std::string& overlayId, const OTVOverlay& overlay) override {
    reports.push_back("overlay " + channelId + " " + overlayId + " " + describe(overlay));
  }

  static std::string describe(const OTVOverlay& overlay) {
    return overlay.id.value_or("<no id>") + "/" + overlay.name.value_or("<no name>");
  }

  std::vector<std::string> reports;
};

/// A service on a real client over the in-memory server, in virtual time.
class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A client of its own on the environment's server, so a test can end it.
    database = platform::database::Database::open(otvtest::TestEnvironment::kDatabaseUrl, server.factory());
    service = std::make_shared<OTVDatabaseService>(database->root());
    service->setDelegate(delegate);
    loop->runPending();
  }

  /// Lets every message through both ways.
  void settle() { loop->runPending(); }

  otvtest::TestEnvironment env;
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = env.sharedLoop();
  platform::runtime::LogCapture log;
  platform::database::FakeServer& server = env.databaseServer();
  std::shared_ptr<platform::database::Database> database;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<OTVDatabaseService> service;
};

}  // namespace otv::test
