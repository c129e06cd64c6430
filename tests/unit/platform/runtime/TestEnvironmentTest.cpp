#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Database/PushKeyGenerator.h"

namespace otvtest {
namespace {

using platform::runtime::RunLoop;

TEST(TestEnvironment, InstallsEveryDoubleAndPutsTheServicesBackWhenItEnds) {
  auto& loopBefore = RunLoop::main();
  const auto httpBefore = platform::net::HttpClient::shared();
  const auto textBefore = &platform::ui::TextMeasurer::shared();
  {
    TestEnvironment env;
    EXPECT_EQ(&RunLoop::main(), &env.loop());
    EXPECT_EQ(platform::net::HttpClient::shared().get(), &env.http());
    EXPECT_EQ(&platform::net::ImageLoader::shared(), &env.images());
    EXPECT_EQ(&platform::foundation::UrlOpener::shared(), &env.opener());
    EXPECT_EQ(&platform::ui::TextMeasurer::shared(), &env.textMeasurer());
    EXPECT_NE(env.databaseApp(), nullptr);
    EXPECT_EQ(platform::database::App::defaultApp(), env.databaseApp());
  }
  EXPECT_EQ(&RunLoop::main(), &loopBefore);
  EXPECT_EQ(platform::net::HttpClient::shared(), httpBefore);
  EXPECT_EQ(&platform::ui::TextMeasurer::shared(), textBefore);
  EXPECT_EQ(platform::database::App::defaultApp(), nullptr);
}

TEST(TestEnvironment, FactoriesRecordWhatTheyMake) {
  TestEnvironment env;
  const auto player = platform::media::MediaPlayer::make();
  const auto web = platform::web::WebView::make(platform::ui::Rect(0, 0, 16, 9));
  const auto monitor = platform::net::ReachabilityMonitor::create("probe.test");
  const auto analytics = platform::analytics::AnalyticsClient::setupShared({"p", "w", "r"});
  EXPECT_EQ(env.latestMediaPlayer(), player);
  EXPECT_EQ(env.latestWebView(), web);
  ASSERT_EQ(env.reachability().size(), 1u);
  EXPECT_EQ(env.reachability()[0].host, "probe.test");
  EXPECT_EQ(env.latestReachability(), monitor);
  EXPECT_EQ(env.latestAnalytics(), analytics);
  EXPECT_EQ(env.latestAnalytics()->configuration().projectId, "p");
}

TEST(TestEnvironment, RandomDrawsRepeatForTheSameSeedAndSingletonsStartAfresh) {
  std::shared_ptr<otv::Identifier> outer;
  std::uint32_t first = 0;
  {
    TestEnvironment env;
    first = platform::runtime::Random::next32();
    outer = otv::Identifier::instance();
  }
  TestEnvironment env;
  EXPECT_EQ(platform::runtime::Random::next32(), first);
  EXPECT_NE(otv::Identifier::instance(), outer);
}

TEST(TestEnvironment, KeepsTheSettingsHooksAndPutsBackWhatATestChanged) {
  using otv::Constants;
  using otv::YTPlayerView;
  using platform::foundation::ResourceBundle;
  // What the test itself changes outside the environment is put back when it ends.
  platform::runtime::ScopedService<const ResourceBundle> outerFolder{
      ResourceBundle::hostService(), std::make_shared<const ResourceBundle>("/nonexistent/outer")};
  platform::runtime::ScopedOnceValue<std::string> outerClientId{Constants::Twitch::streamAppIdValue()};
  platform::runtime::ScopedOnceValue<otv::SettingsHelper::Dictionary> outerOptions{
      Constants::Firebase::propertiesValue()};
  Constants::Twitch::setStreamAppId("outer id");
  Constants::Firebase::propertiesValue().get().insert_or_assign("OTV_FIREBASE_API_KEY", std::string("outer key"));
  {
    TestEnvironment env;
    EXPECT_EQ(ResourceBundle::host().directory(), "/nonexistent/outer");
    EXPECT_EQ(Constants::Twitch::streamAppId(), "");
    EXPECT_EQ(Constants::Firebase::apiKey(), "");
    ResourceBundle::setHostDirectory("/nonexistent/inner");
    YTPlayerView::setIframeApiUrl("http://127.0.0.1:9/iframe_api");
    Constants::Twitch::setStreamAppId("inner id");
  }
  EXPECT_EQ(ResourceBundle::host().directory(), "/nonexistent/outer");
  EXPECT_EQ(YTPlayerView::iframeApiUrl(), YTPlayerView::kDefaultIframeApiUrl);
  EXPECT_EQ(Constants::Twitch::streamAppId(), "outer id");
  EXPECT_EQ(Constants::Firebase::apiKey(), "outer key");
}

TEST(TestEnvironment, TheDatabaseAppTalksToTheInMemoryServer) {
  TestEnvironment env;
  env.databaseServer().set("rooms/r1", R"({"title":"x"})");
  auto database = env.databaseApp()->database();
  ASSERT_NE(database, nullptr);
  database->root().child("rooms/r2").setValue(std::map<std::string, std::string>{{"title", "y"}});
  env.loop().runPending();
  EXPECT_EQ(env.databaseServer().value("rooms/r2"), R"({"title":"y"})");
}

TEST(TestEnvironment, PushKeysReadTheLoopsVirtualCalendarClock) {
  TestEnvironment env;
  env.loop().advance(2.5);
  const auto key = env.databaseApp()->database()->root().childByAutoId().key();
  ASSERT_TRUE(key);
  const double milliseconds = (platform::runtime::ManualRunLoop::kDefaultWallTimeAtStart + 2.5) * 1000.0;
  EXPECT_EQ(key->substr(0, 8), platform::database::PushKeyGenerator().next(static_cast<std::int64_t>(milliseconds)).substr(0, 8));
}

}  // namespace
}  // namespace otvtest
