// The demo's insight (Demo/app/DemoInsight.h): what it tells and does by looking inside the SDK.
#include <memory>
#include <optional>
#include <string>

#include "AutoViewer.h"
#include "BackendProbe.h"
#include "Common/Constants.h"
#include "ConnectionWatcher.h"
#include "Demo/app/DemoInsight.h"
#include "Platform/Analytics/KeenClient.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "PrintingAnalyticsClient.h"
#include "SceneWatcher.h"
#include "VoteWatcher.h"

namespace demo {

namespace {

using platform::runtime::RunLoop;

// After stop: time for the presence record's removal and the last analytics upload to go out.
constexpr double kWindDownSeconds = 1.0;
constexpr double kFlushLimitSeconds = 5.0;
// How often the wind-down checks that the backend is still there.
constexpr double kProbeSeconds = 0.1;

std::string text(const platform::analytics::Event& event, const std::string& key) {
  auto it = event.find(key);
  const std::string* value = it == event.end() ? nullptr : it->second.get<std::string>();
  return value ? *value : "";
}

std::string overlayId(const platform::analytics::Event& event) {
  auto it = event.find("overlay");
  const auto* overlay = it == event.end() ? nullptr : it->second.get<platform::analytics::Event>();
  return overlay ? text(*overlay, "id") : "";
}

class SdkInsight final : public DemoInsight {
 public:
  explicit SdkInsight(Report report) : report_(std::move(report)) {}

  void tellAnalytics() override {
    using platform::analytics::AnalyticsClient;
    auto factory = std::make_shared<AnalyticsClient::Factory>(
        [this](const platform::analytics::KeenConfiguration& configuration) -> std::shared_ptr<AnalyticsClient> {
          auto uploader =
              std::make_shared<platform::analytics::KeenClient>(configuration, platform::net::HttpClient::shared());
          auto client = std::make_shared<PrintingAnalyticsClient>(
              uploader, [this](const std::string& collection, const platform::analytics::Event& event) {
                if (collection == "OVERLAY VIEW") report_("overlay shown " + overlayId(event));
                const std::string overlay = overlayId(event);
                report_("analytics " + collection + ": " + text(event, "action") +
                        (overlay.empty() ? "" : " overlay=" + overlay) + " channel=" + text(event, "channel_id"));
              });
          analytics_ = client;
          report_("analytics events go to " + uploader->eventsUrl());
          return client;
        });
    AnalyticsClient::service().install(factory);
  }

  std::string apiAddress() const override { return otv::Constants::Api::host(); }

  std::optional<std::string> backendProblem() const override {
    return BackendProbe::check(otv::Constants::Api::host(), otv::Constants::Firebase::databaseUrl());
  }

  void watch(std::shared_ptr<platform::ui::View> root, std::optional<Tap> viewer) override {
    scene_ = std::make_unique<SceneWatcher>(root, report_);
    votes_ = std::make_unique<VoteWatcher>(root, report_);
    connection_ = std::make_unique<ConnectionWatcher>(report_);
    if (viewer) viewer_ = std::make_unique<AutoViewer>(root, std::move(*viewer), report_);
  }

  void look(double now) override {
    if (!scene_) return;
    scene_->look();
    votes_->look();
    connection_->watch();
    if (viewer_) viewer_->look(now);
  }

  bool sawVideo() const override { return scene_ && scene_->sawVideo(); }

  void windDown() override {
    RunLoop& loop = RunLoop::main();
    const auto analytics = analytics_.lock();
    const std::string collector = analytics ? analytics->uploader()->eventsUrl() : "";
    bool backendGone = analytics && !BackendProbe::answers(collector);
    platform::runtime::Timer probe;
    if (analytics && !backendGone) {
      probe = loop.schedule(kProbeSeconds, true, [&backendGone, collector] {
        backendGone = backendGone || !BackendProbe::answers(collector);
      });
    }
    loop.runUntil([&] { return backendGone; }, kWindDownSeconds);
    if (analytics && !backendGone) {
      analytics->uploader()->flush();
      loop.runUntil([&] { return backendGone || analytics->uploader()->queuedCount() == 0; }, kFlushLimitSeconds);
      if (!backendGone) {
        report_(analytics->uploader()->queuedCount() == 0 ? "analytics delivered" : "analytics not all delivered");
      }
    }
    probe.cancel();
    if (backendGone) report_("the backend has stopped: nothing more goes out to it");
  }

 private:
  Report report_;
  std::weak_ptr<PrintingAnalyticsClient> analytics_;
  std::unique_ptr<SceneWatcher> scene_;
  std::unique_ptr<VoteWatcher> votes_;
  std::unique_ptr<ConnectionWatcher> connection_;
  std::unique_ptr<AutoViewer> viewer_;
};

}  // namespace

std::unique_ptr<DemoInsight> DemoInsight::make(Report report) {
  return std::make_unique<SdkInsight>(std::move(report));
}

}  // namespace demo
