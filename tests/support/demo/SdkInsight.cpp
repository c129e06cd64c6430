// The instrumented demo's insight (Demo/app/DemoInsight.h): what it tells and does by looking
// inside the SDK, for the end-to-end test to follow a run line by line.
#include <memory>
#include <optional>
#include <string>

#include "AutoViewer.h"
#include "ConnectionWatcher.h"
#include "Demo/app/DemoInsight.h"
#include "Platform/Analytics/KeenClient.h"
#include "Platform/Net/HttpClient.h"
#include "PrintingAnalyticsClient.h"
#include "SceneWatcher.h"
#include "VoteWatcher.h"

namespace demo {

namespace {

// Gives "" both when the key is missing and when its value is not a string, so the report line
// just shows an empty field.
std::string text(const platform::analytics::Event& event, const std::string& key) {
  auto it = event.find(key);
  const std::string* value = it == event.end() ? nullptr : it->second.get<std::string>();
  return value ? *value : "";
}

// The overlay id sits in a nested "overlay" object, and a missing level at any depth gives "".
std::string overlayId(const platform::analytics::Event& event) {
  auto it = event.find("overlay");
  const auto* overlay = it == event.end() ? nullptr : it->second.get<platform::analytics::Event>();
  return overlay ? text(*overlay, "id") : "";
}

// Its watchers exist only after watch; until then look does nothing and sawVideo answers false.
class SdkInsight final : public DemoInsight {
 public:
  explicit SdkInsight(Report report) : report_(std::move(report)) {}

  // Every analytics event the SDK records is told, then uploaded to the collector the host
  // settings name, as without the insight.
  void beforePlay() override {
    using platform::analytics::AnalyticsClient;
    auto factory = std::make_shared<AnalyticsClient::Factory>(
        [this](const platform::analytics::KeenConfiguration& configuration) -> std::shared_ptr<AnalyticsClient> {
          auto uploader =
              std::make_shared<platform::analytics::KeenClient>(configuration, platform::net::HttpClient::shared());
          auto client = std::make_shared<PrintingAnalyticsClient>(
              uploader, [this](const std::string& collection, const platform::analytics::Event& event) {
                // An OVERLAY VIEW event gives two lines: "overlay shown <id>", then the general
                // analytics line.
                if (collection == "OVERLAY VIEW") report_("overlay shown " + overlayId(event));
                const std::string overlay = overlayId(event);
                // For example, action x with overlay o1 on channel c1 in collection C reads
                // "analytics C: x overlay=o1 channel=c1"; without an overlay, the overlay field is
                // left out.
                report_("analytics " + collection + ": " + text(event, "action") +
                        (overlay.empty() ? "" : " overlay=" + overlay) + " channel=" + text(event, "channel_id"));
              });
          // Only a weak reference is kept, so flush and delivered reach the latest client the
          // factory made, and only while it is still alive.
          analytics_ = client;
          report_("analytics events go to " + uploader->eventsUrl());
          return client;
        });
    AnalyticsClient::service().install(factory);
  }

  bool actsAsViewer() const override { return true; }

  void watch(std::shared_ptr<platform::ui::View> root, std::optional<Tap> viewer) override {
    // Each call replaces the previous watchers, which start again with nothing told.
    scene_ = std::make_unique<SceneWatcher>(root, report_);
    votes_ = std::make_unique<VoteWatcher>(root, report_);
    connection_ = std::make_unique<ConnectionWatcher>(report_);
    if (viewer) viewer_ = std::make_unique<AutoViewer>(root, std::move(*viewer), report_);
  }

  void look(double now) override {
    if (!scene_) return;
    scene_->look();
    votes_->look();
    // The result is ignored because watch answers false until the SDK has opened its database
    // client, so it is simply tried again on each look.
    connection_->watch();
    if (viewer_) viewer_->look(now);
  }

  std::optional<bool> sawVideo() const override { return scene_ && scene_->sawVideo(); }

  void endBegins() override {
    if (connection_) connection_->windDown();
  }

  void flush() override {
    if (const auto analytics = analytics_.lock()) {
      flushed_ = true;
      analytics->uploader()->flush();
    }
  }

  bool delivered() const override {
    const auto analytics = analytics_.lock();
    // No live client means there is nothing queued, which counts as delivered.
    return !analytics || analytics->uploader()->queuedCount() == 0;
  }

  std::optional<std::string> delivery() const override {
    // There is no delivery line until a flush has run on a live client.
    if (!flushed_) return std::nullopt;
    return delivered() ? "analytics delivered" : "analytics not all delivered";
  }

 private:
  Report report_;
  std::weak_ptr<PrintingAnalyticsClient> analytics_;
  bool flushed_ = false;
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
