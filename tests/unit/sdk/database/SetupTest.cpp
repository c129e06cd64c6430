#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Database/App.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Services/Database/OTVDatabaseService.h"
#include "support/ScratchFolder.h"

namespace otvtest {

using namespace otv;
namespace {

using Strings = std::vector<std::string>;

class SetupTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedService<platform::runtime::RunLoop> scopedLoop{platform::runtime::RunLoop::service(), loop};
  // No default app: the service configures its own.
  platform::runtime::ScopedService<platform::database::App> noApp{platform::database::App::service(), nullptr};
  ScratchFolder folder;
  ScopedHostResources hostResources{folder.path()};
};

TEST_F(SetupTest, OptionsComeFromTheFirebaseSettingsInTheClientsOrder) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"OTV_FIREBASE_GOOGLE_APP_ID", "app"},     {"OTV_FIREBASE_BUNDLE_ID", "bundle"},
           {"OTV_FIREBASE_GCM_SENDER_ID", "sender"},  {"OTV_FIREBASE_API_KEY", "key"},
           {"OTV_FIREBASE_CLIENT_ID", "client"},      {"OTV_FIREBASE_DATABASE_URL", "http://127.0.0.1:9?ns=test"},
           {"OTV_FIREBASE_STORAGE_BUCKET", "bucket"}, {"OTV_FIREBASE_PROJECT_ID", "project"}}) {
    xml += "<key>" + key + "</key><string>" + value + "</string>";
  }
  folder.write("OrvaneSDKFirebase.plist", xml + "</dict></plist>\n");
  auto service = OTVDatabaseService::make();
  auto app = platform::database::App::defaultApp();
  ASSERT_TRUE(app);
  const auto& options = app->options();
  EXPECT_EQ((Strings{options.googleAppId, options.bundleId, options.gcmSenderId, options.apiKey, options.clientId,
                     options.trackingId, options.androidClientId, options.databaseUrl, options.storageBucket,
                     options.deepLinkUrlScheme}),
            (Strings{"app", "bundle", "sender", "key", "client", "app", "client", "http://127.0.0.1:9?ns=test", "bucket", ""}));
  // A second service reuses the process's one configuration.
  platform::runtime::LogCapture log;
  auto second = OTVDatabaseService::make();
  EXPECT_EQ(log.lines(), Strings{"Database: the default app is configured already; keeping the first configuration"});
  EXPECT_EQ(platform::database::App::defaultApp(), app);
}

TEST_F(SetupTest, WithoutSettingsEveryOperationSaysThereIsNoDatabase) {
  platform::runtime::LogCapture log;
  auto service = OTVDatabaseService::make();
  ASSERT_TRUE(platform::database::App::defaultApp());
  EXPECT_EQ(platform::database::App::defaultApp()->options().databaseUrl, "");
  service->startMonitoringChannel("c1");
  service->registerConcurrentViewer("c1", "s1");
  service->unregisterConcurrentViewer();
  service->stopMonitoringOverlays("c1");
  EXPECT_EQ(log.lines(), (Strings{"Database: cannot use the database URL \"\"",
                                  "OTVDatabaseService, startMonitoringChannel: no realtime database",
                                  "OTVDatabaseService, registerConcurrentViewer: no realtime database",
                                  "OTVDatabaseService, unregisterConcurrentViewer: no realtime database",
                                  "OTVDatabaseService, stopMonitoringOverlays: no realtime database"}));
}

}  // namespace
}  // namespace otvtest
