#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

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
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/Random.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/Web/WebView.h"

namespace otvtest {
namespace {

using platform::runtime::Service;

// Set when a process-wide object lets go of what it held.
bool released = false;

// Stands for an object that a host made before a service and that reaches the service while it
// ends (the entry point's player view reaching the run loop): statics end in the reverse order
// of their making, so this one ends after every service first used after it.
struct EarlierStatic {
  ~EarlierStatic() {
    if (!released) return;
    std::fputs("a process-wide object ended before an object made earlier\n", stderr);
    std::_Exit(3);
  }
};

// A shared reference whose release is seen; no instance of `T` is needed for that.
template <typename T>
std::shared_ptr<T> watched() {
  return std::shared_ptr<T>(static_cast<T*>(nullptr), [](T*) { released = true; });
}

// Installs a watched reference into the service, so the test sees whether the service ends while
// the process exits.
template <typename T>
std::function<void()> installWatched(Service<T>& (*accessor)()) {
  return [accessor] { accessor().install(watched<T>()); };
}

// The other process-wide holders that something may reach while the process exits.
void installWatchedLogSink() {
  platform::runtime::Log::setSink([holds = watched<int>()](std::string_view) {});
}
void setUpWatchedAnalyticsClient() {
  using platform::analytics::AnalyticsClient;
  AnalyticsClient::service().install(std::make_shared<AnalyticsClient::Factory>(
      [](const platform::analytics::KeenConfiguration&) { return watched<AnalyticsClient>(); }));
  AnalyticsClient::setupShared({});
}

struct Row {
  std::string name;
  std::function<void()> install;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string rowName(const testing::TestParamInfo<Row>& row) { return row.param.name; }

class ProcessExit : public testing::TestWithParam<Row> {
 protected:
  // Each case runs in a fresh process of its own, so its service is first used after the static.
  ProcessExit() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A host may return from `main` at any moment: every process-wide service (and every other
// process-wide object something may reach late) stays in place while the process exits, whichever
// was used first, so nothing ending then reaches one that ended.
TEST_P(ProcessExit, OutlivesTheStaticsMadeBeforeIt) {
  EXPECT_EXIT(
      {
        static EarlierStatic earlier;
        GetParam().install();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryProcessWideObject, ProcessExit,
    testing::Values(Row{"RunLoop", installWatched(&platform::runtime::RunLoop::service)},
                    Row{"Random", installWatched(&platform::runtime::Random::service)},
                    Row{"HttpClient", installWatched(&platform::net::HttpClient::service)},
                    Row{"ImageLoader", installWatched(&platform::net::ImageLoader::service)},
                    Row{"ReachabilityMonitor", installWatched(&platform::net::ReachabilityMonitor::service)},
                    Row{"UrlOpener", installWatched(&platform::foundation::UrlOpener::service)},
                    Row{"TextMeasurer", installWatched(&platform::ui::TextMeasurer::service)},
                    Row{"MediaPlayer", installWatched(&platform::media::MediaPlayer::service)},
                    Row{"WebView", installWatched(&platform::web::WebView::service)},
                    Row{"AnalyticsClient", installWatched(&platform::analytics::AnalyticsClient::service)},
                    Row{"App", installWatched(&platform::database::App::service)},
                    Row{"Identifier", installWatched(&otv::Identifier::service)},
                    Row{"KeenHelper", installWatched(&otv::KeenHelper::service)},
                    Row{"OrvaneTV", installWatched(&otv::OrvaneTV::service)},
                    Row{"HostResources", installWatched(&platform::foundation::ResourceBundle::hostService)},
                    Row{"IframeApi", installWatched(&otv::YTPlayerView::iframeApiService)},
                    Row{"LogSink", installWatchedLogSink}, Row{"SharedAnalyticsClient", setUpWatchedAnalyticsClient}),
    rowName);

}  // namespace
}  // namespace otvtest
