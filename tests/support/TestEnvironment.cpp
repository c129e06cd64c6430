#include "support/TestEnvironment.h"

#include <functional>
#include <utility>

namespace otvtest {

namespace {

// A factory that hands each thing it makes to `made` before returning it.
template <typename Made, typename... Args, typename Record>
std::shared_ptr<std::function<std::shared_ptr<Made>(Args...)>> recordingFactory(Record record) {
  return std::make_shared<std::function<std::shared_ptr<Made>(Args...)>>(std::move(record));
}

platform::database::Options databaseOptions() {
  platform::database::Options options;
  options.databaseUrl = TestEnvironment::kDatabaseUrl;
  return options;
}

}  // namespace

TestEnvironment::TestEnvironment()
    : loopGuard_(platform::runtime::RunLoop::service(), loop_),
      httpGuard_(platform::net::HttpClient::service(), http_),
      imagesGuard_(platform::net::ImageLoader::service(), images_),
      openerGuard_(platform::foundation::UrlOpener::service(), opener_),
      textMeasurerGuard_(platform::ui::TextMeasurer::service(), textMeasurer_),
      randomGuard_(platform::runtime::Random::service(),
                   std::make_shared<platform::runtime::Random::Source>(
                       [random = random_] { return static_cast<std::uint32_t>((*random)()); })),
      mediaPlayersGuard_(platform::media::MediaPlayer::service(),
                         recordingFactory<platform::media::MediaPlayer>([this] {
                           auto player = std::make_shared<platform::media::FakeMediaPlayer>();
                           mediaPlayers_.push_back(player);
                           return player;
                         })),
      webViewsGuard_(platform::web::WebView::service(),
                     recordingFactory<platform::web::WebView, const platform::ui::Rect&>(
                         [this](const platform::ui::Rect& frame) {
                           auto view = std::make_shared<platform::web::FakeWebView>(frame);
                           webViews_.push_back(view);
                           return view;
                         })),
      reachabilityGuard_(platform::net::ReachabilityMonitor::service(),
                         recordingFactory<platform::net::ReachabilityMonitor, const std::string&>(
                             [this](const std::string& host) {
                               auto monitor = std::make_shared<platform::net::FakeReachabilityMonitor>();
                               monitors_.push_back({host, monitor});
                               return monitor;
                             })),
      analyticsGuard_(platform::analytics::AnalyticsClient::service(),
                      recordingFactory<platform::analytics::AnalyticsClient, const platform::analytics::KeenConfiguration&>(
                          [this](const platform::analytics::KeenConfiguration& configuration) {
                            auto client = std::make_shared<platform::analytics::RecordingAnalyticsClient>(configuration);
                            analyticsClients_.push_back(client);
                            return client;
                          })),
      databaseGuard_(platform::database::App::service(),
                     std::make_shared<platform::database::App>(databaseOptions(), databaseServer_->factory())),
      hostResourcesGuard_(platform::foundation::ResourceBundle::hostService(),
                          platform::foundation::ResourceBundle::hostService().current()),
      iframeApiGuard_(otv::YTPlayerView::iframeApiService(), otv::YTPlayerView::iframeApiService().current()),
      twitchClientIdGuard_(otv::Constants::Twitch::streamAppIdValue()),
      firebaseOptionsGuard_(otv::Constants::Firebase::propertiesValue()),
      identifierGuard_(otv::Identifier::service(), nullptr),
      keenGuard_(otv::KeenHelper::service(), nullptr),
      orvaneGuard_(otv::OrvaneTV::service(), nullptr) {}

TestEnvironment::~TestEnvironment() = default;

namespace {
template <typename T>
std::shared_ptr<T> latest(const std::vector<std::weak_ptr<T>>& made) {
  return made.empty() ? nullptr : made.back().lock();
}
}  // namespace

std::shared_ptr<platform::media::FakeMediaPlayer> TestEnvironment::latestMediaPlayer() const {
  return latest(mediaPlayers_);
}

std::shared_ptr<platform::web::FakeWebView> TestEnvironment::latestWebView() const { return latest(webViews_); }

std::shared_ptr<platform::net::FakeReachabilityMonitor> TestEnvironment::latestReachability() const {
  return monitors_.empty() ? nullptr : monitors_.back().monitor.lock();
}

std::shared_ptr<platform::analytics::RecordingAnalyticsClient> TestEnvironment::latestAnalytics() const {
  return latest(analyticsClients_);
}

}  // namespace otvtest
