// A host app as a user of the installed package builds it: find_package, link, run.
//
// Run with a channel id, it plays that channel through the entry point for a few seconds (the
// REST API and the realtime database come from the host's settings files), printing what the
// player reports; run without one, it checks the records, the library's resources, and that the
// web engine is loaded with the first web view, not at start.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "OrvaneTV.h"
#include "OrvaneTVSDKVersion.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Platform/Web/WebView.h"
#include "Services/API/Entities/OTVChannel.h"
#include "../../support/LoadedLibraries.h"

namespace {

class PrintingHost final : public otv::OTVPlayerPlaybackProtocol {
 public:
  void playerDidChange(otv::OTVPlayerState state) override {
    std::printf("state %s\n", std::string(otv::caseName(state)).c_str());
  }
  void playerDidPlay(float time) override { std::printf("time %.1f\n", time); }
  void playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) override {
    std::printf("error %s %s\n", std::string(otv::caseName(error)).c_str(), message.value_or("").c_str());
  }
  void networkReachabilityDidChange(bool isReachable) override { std::printf("reachable %d\n", isReachable); }
  bool shouldResumePlaybackAfterConnectionLoss() override { return true; }
};

// The web engine comes from beside the installed platform library, when the first web view is made.
bool webEngineOnDemand() {
  if (otvtest::isLibraryLoaded("libwebkit2gtk-4.1.so") || otvtest::isLibraryLoaded("libotvplatform-webkit.so")) return false;
  const auto view = platform::web::WebView::make(platform::ui::Rect{0, 0, 320, 180});
  return view && otvtest::isLibraryLoaded("libotvplatform-webkit.so") && otvtest::isLibraryLoaded("libwebkit2gtk-4.1.so");
}

int playChannel(const std::string& channelId) {
  auto player = otv::OrvaneTV::player();
  if (!player) return 1;
  player->setPlaybackDelegate(std::make_shared<PrintingHost>());
  player->setContainerView(std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 640, 360}));
  player->play(channelId);
  platform::runtime::RunLoop::main().runUntil([] { return false; }, 5.0);
  player->stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return playChannel(argv[1]);
  auto json = platform::foundation::JsonObject::parse(R"({"_id":"c1","name":"Channel one"})");
  if (!json) return 1;
  otv::OTVChannel channel(*json);
  auto font = platform::foundation::ResourceBundle::library().pathForResource("Roboto-Regular", "ttf");
  const bool onDemand = webEngineOnDemand();
  std::printf("%s %s %s %s\n", otv::sdkVersion(), channel.name.value_or("").c_str(), font ? "resources" : "none",
              onDemand ? "web-engine-on-demand" : "web-engine-at-start");
  return channel.name == "Channel one" && font && onDemand ? 0 : 1;
}
