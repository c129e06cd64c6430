#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/Identifier.h"
#include "Helpers/KeenHelper.h"
#include "Helpers/YouTube/YTPlayerView.h"
#include "OrvaneTV.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Database/App.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Foundation/UrlOpener.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/Net/ReachabilityMonitor.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/OnceValue.h"
#include "Platform/Runtime/Random.h"
#include "Platform/Runtime/Service.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/Web/WebView.h"
#include "Testing/Analytics/RecordingAnalyticsClient.h"
#include "Testing/Database/FakeServer.h"
#include "Testing/Foundation/RecordingUrlOpener.h"
#include "Testing/Media/FakeMediaPlayer.h"
#include "Testing/Net/FakeHttpClient.h"
#include "Testing/Net/FakeReachabilityMonitor.h"
#include "Testing/Net/RecordingImageLoader.h"
#include "Testing/UI/FixedAdvanceTextMeasurer.h"
#include "Testing/Web/FakeWebView.h"

namespace otvtest {

/// Every process-wide service replaced by its test double, for the lifetime of the object:
/// a ManualRunLoop (virtual time), a FakeHttpClient, a RecordingImageLoader, a RecordingUrlOpener,
/// a FixedAdvanceTextMeasurer, a seeded random source, factories of fake media players, fake web
/// views, fake reachability monitors and recording analytics clients (each remembers what it
/// made), and a database app on an in-memory server. The SDK's singletons (KeenHelper,
/// Identifier, OrvaneTV) and the settings loaded once (the Twitch client id, the realtime database
/// options) start afresh inside the environment; the host app's resource folder and the iframe API
/// address stay as they are, and whatever a test sets them to lasts until the environment ends.
/// Everything is put back as it was when the environment ends. One per test; environments nest like
/// any scoped guard.
class TestEnvironment {
 public:
  /// The database URL the environment's app is configured with.
  static constexpr const char* kDatabaseUrl = "http://db.test?ns=test";
  static constexpr std::uint32_t kRandomSeed = 20240611;

  TestEnvironment();
  ~TestEnvironment();
  TestEnvironment(const TestEnvironment&) = delete;
  TestEnvironment& operator=(const TestEnvironment&) = delete;

  platform::runtime::ManualRunLoop& loop() { return *loop_; }
  const std::shared_ptr<platform::runtime::ManualRunLoop>& sharedLoop() const { return loop_; }
  platform::net::FakeHttpClient& http() { return *http_; }
  platform::net::RecordingImageLoader& images() { return *images_; }
  platform::foundation::RecordingUrlOpener& opener() { return *opener_; }
  const platform::ui::FixedAdvanceTextMeasurer& textMeasurer() const { return *textMeasurer_; }
  /// Reseeds the random source (draws then repeat from the start of that seed's sequence).
  void seedRandom(std::uint32_t seed) { random_->seed(seed); }

  /// Every media player the factory made, oldest first (expired once nothing holds it).
  const std::vector<std::weak_ptr<platform::media::FakeMediaPlayer>>& mediaPlayers() const { return mediaPlayers_; }
  /// The newest media player, while something holds it.
  std::shared_ptr<platform::media::FakeMediaPlayer> latestMediaPlayer() const;
  /// Every web view the factory made, oldest first (expired once nothing holds it).
  const std::vector<std::weak_ptr<platform::web::FakeWebView>>& webViews() const { return webViews_; }
  std::shared_ptr<platform::web::FakeWebView> latestWebView() const;
  /// Every reachability monitor the factory made, with the host it was made for, oldest first.
  struct MadeMonitor {
    std::string host;
    std::weak_ptr<platform::net::FakeReachabilityMonitor> monitor;
  };
  const std::vector<MadeMonitor>& reachability() const { return monitors_; }
  std::shared_ptr<platform::net::FakeReachabilityMonitor> latestReachability() const;
  /// Every analytics client the factory set up, oldest first.
  const std::vector<std::weak_ptr<platform::analytics::RecordingAnalyticsClient>>& analytics() const {
    return analyticsClients_;
  }
  std::shared_ptr<platform::analytics::RecordingAnalyticsClient> latestAnalytics() const;

  /// The in-memory server behind the environment's database app.
  platform::database::FakeServer& databaseServer() { return *databaseServer_; }
  /// The environment's database app (the installed default app).
  std::shared_ptr<platform::database::App> databaseApp() const { return platform::database::App::defaultApp(); }

 private:
  template <typename T>
  using Scoped = platform::runtime::ScopedService<T>;

  std::shared_ptr<platform::runtime::ManualRunLoop> loop_ = std::make_shared<platform::runtime::ManualRunLoop>();
  std::shared_ptr<platform::net::FakeHttpClient> http_ = std::make_shared<platform::net::FakeHttpClient>();
  std::shared_ptr<platform::net::RecordingImageLoader> images_ = std::make_shared<platform::net::RecordingImageLoader>();
  std::shared_ptr<platform::foundation::RecordingUrlOpener> opener_ =
      std::make_shared<platform::foundation::RecordingUrlOpener>();
  std::shared_ptr<platform::ui::FixedAdvanceTextMeasurer> textMeasurer_ =
      std::make_shared<platform::ui::FixedAdvanceTextMeasurer>();
  std::shared_ptr<std::mt19937> random_ = std::make_shared<std::mt19937>(kRandomSeed);
  std::vector<std::weak_ptr<platform::media::FakeMediaPlayer>> mediaPlayers_;
  std::vector<std::weak_ptr<platform::web::FakeWebView>> webViews_;
  std::vector<MadeMonitor> monitors_;
  std::vector<std::weak_ptr<platform::analytics::RecordingAnalyticsClient>> analyticsClients_;
  // The server outlives the app, whose database client holds its transports.
  std::unique_ptr<platform::database::FakeServer> databaseServer_ = std::make_unique<platform::database::FakeServer>();

  // Installed in this order, put back in the reverse one; the loop goes back last.
  Scoped<platform::runtime::RunLoop> loopGuard_;
  Scoped<platform::net::HttpClient> httpGuard_;
  Scoped<platform::net::ImageLoader> imagesGuard_;
  Scoped<platform::foundation::UrlOpener> openerGuard_;
  Scoped<const platform::ui::TextMeasurer> textMeasurerGuard_;
  Scoped<platform::runtime::Random::Source> randomGuard_;
  Scoped<platform::media::MediaPlayer::Factory> mediaPlayersGuard_;
  Scoped<platform::web::WebView::Factory> webViewsGuard_;
  Scoped<platform::net::ReachabilityMonitor::Factory> reachabilityGuard_;
  Scoped<platform::analytics::AnalyticsClient::Factory> analyticsGuard_;
  Scoped<platform::database::App> databaseGuard_;
  Scoped<const platform::foundation::ResourceBundle> hostResourcesGuard_;
  Scoped<const std::string> iframeApiGuard_;
  // Before the singletons, which read the settings when they are made.
  platform::runtime::ScopedOnceValue<std::string> twitchClientIdGuard_;
  platform::runtime::ScopedOnceValue<otv::SettingsHelper::Dictionary> firebaseOptionsGuard_;
  Scoped<otv::Identifier> identifierGuard_;
  Scoped<otv::KeenHelper> keenGuard_;
  // Last, so the entry object (with its player controller) goes before the fakes it uses.
  Scoped<otv::OrvaneTV> orvaneGuard_;
};

}  // namespace otvtest
