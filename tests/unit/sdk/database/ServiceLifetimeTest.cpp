#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/Connection.h"
#include "Platform/Foundation/Json.h"
#include "support/Json.h"
#include "unit/sdk/database/ServiceFixture.h"

namespace otvtest {

using namespace otv;
namespace {

using Strings = std::vector<std::string>;

// The service lives as long as its owner holds it, not as long as its observers: letting it go
// ends every watch it began and deletes its presence record.
class ServiceLifetimeTest : public ServiceFixture {
 protected:
  platform::foundation::Json viewers() { return parseJson(server.value("channels/c1/streams/s1/viewers")); }
  void startEverything() {
    service->startMonitoringChannel("c1");
    service->startMonitoringOverlays("c1");
    service->startMonitoringOverlay("c1", "o1");
    service->registerConcurrentViewer("c1", "s1");
    settle();
    ASSERT_EQ(server.listenedPaths(),
              (std::set<std::string>{"/channels/c1/live", "/channels/c1/overlays", "/channels/c1/overlays/o1"}));
    ASSERT_EQ(viewers().size(), 1u);
  }
  // Changes every watched location and lets the client come back after a drop.
  void touchEverything() {
    server.set("channels/c1", R"({"live":{"id":"s2","live":true},"overlays":{"o1":{"id":"o1"},"o2":{"id":"o2"}}})");
    settle();
    server.dropConnections();
    settle();
    loop->advance(platform::database::Connection::kMinBackoffSeconds);
    settle();
  }
};

TEST_F(ServiceLifetimeTest, LettingItGoEndsItsWatchesAndDeletesItsPresenceRecord) {
  ASSERT_NO_FATAL_FAILURE(startEverything());
  std::weak_ptr<OTVDatabaseService> weak = service;
  service.reset();
  settle();
  EXPECT_TRUE(weak.expired()) << "its observers do not keep it";
  EXPECT_TRUE(server.listenedPaths().empty());
  EXPECT_TRUE(viewers().is_null());
  delegate->reports.clear();
  log.clear();
  touchEverything();
  EXPECT_TRUE(delegate->reports.empty());
  EXPECT_TRUE(viewers().is_null()) << "the record is not written again on reconnection";
  EXPECT_FALSE(log.contains("registerConcurrentViewer, channelId=c1, streamId=s1"));
}

// The delegate may let go of the service while it hears one of its reports.
TEST_F(ServiceLifetimeTest, ItMayBeLetGoFromInsideItsOwnReport) {
  class DroppingDelegate final : public OTVDatabaseServiceDelegate {
   public:
    void channelDidChangeStatus(const std::string&, const std::optional<std::string>&, bool) override { drop(); }
    void channelDidChangeOverlay(const std::string&, OTVDatabaseServiceOverlayOperation, const OTVOverlay&) override {
      drop();
    }
    void overlayDidChange(const std::string&, const std::string&, const OTVOverlay&) override { drop(); }
    void drop() {
      ++heard;
      if (onReport) std::exchange(onReport, nullptr)();
    }
    std::function<void()> onReport;
    int heard = 0;
  };
  auto dropping = std::make_shared<DroppingDelegate>();
  service->setDelegate(dropping);
  ASSERT_NO_FATAL_FAILURE(startEverything());
  std::weak_ptr<OTVDatabaseService> weak = service;
  dropping->heard = 0;
  dropping->onReport = [this] { service.reset(); };
  server.set("channels/c1/live", R"({"id":"s2","live":true})");
  settle();
  EXPECT_EQ(dropping->heard, 1);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(server.listenedPaths().empty());
  EXPECT_TRUE(viewers().is_null());
  touchEverything();
  EXPECT_EQ(dropping->heard, 1);
}

}  // namespace
}  // namespace otvtest
