// A host app made as the README's host is (the README's own is built and run by the installed
// package's test): it takes the one player, plays a channel in a view and returns from main when
// told to, whatever is playing, showing or loading then.
//
//   otv_readme_host CHANNEL_ID [IFRAME_API_URL]
//
// The REST API, the realtime database, the analytics service and the game-streaming service come
// from the host's settings files (OTV_HOST_RESOURCES_DIR); IFRAME_API_URL replaces the video
// site's iframe API. It prints its delegate's calls ("state playing", "error …") and "overlay on
// screen" once its view holds an overlay; the SDK's console lines come on the same output. A line
// or the end of its standard input makes it return from main with status 0.
#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Helpers/YouTube/YTPlayerView.h"
#include "OrvaneTV.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

namespace {

class PrintingHost final : public otv::OTVPlayerPlaybackProtocol {
 public:
  void playerDidChange(otv::OTVPlayerState state) override { say("state " + std::string(otv::caseName(state))); }
  void playerDidPlay(float) override {}
  void playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) override {
    say("error " + std::string(otv::caseName(error)) + " " + message.value_or(""));
  }
  void networkReachabilityDidChange(bool) override {}
  bool shouldResumePlaybackAfterConnectionLoss() override { return false; }

  static void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
};

bool holdsOverlay(const platform::ui::View& view) {
  return std::any_of(view.subviews().begin(), view.subviews().end(), [](const auto& subview) {
    return std::dynamic_pointer_cast<otv::OTVOverlayView>(subview) || holdsOverlay(*subview);
  });
}

// Any input, or its end, is the word to leave.
gboolean onInput(gint descriptor, GIOCondition, gpointer) {
  char ignored[256];
  (void)read(descriptor, ignored, sizeof ignored);
  platform::runtime::RunLoop::main().quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CHANNEL_ID [IFRAME_API_URL]\n", argv[0]);
    return 2;
  }
  if (argc > 2) otv::YTPlayerView::setIframeApiUrl(std::string(argv[2]));

  auto myDelegate = std::make_shared<PrintingHost>();
  auto myView = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 640, 360});

  auto player = otv::OrvaneTV::player();
  player->setPlaybackDelegate(myDelegate);
  player->setContainerView(myView);
  player->play(argv[1]);

  auto& loop = platform::runtime::RunLoop::main();
  auto overlayWatch = loop.schedule(0.1, true, [&myView, shown = false]() mutable {
    if (!shown && holdsOverlay(*myView)) {
      shown = true;
      PrintingHost::say("overlay on screen");
    }
  });
  g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
  loop.run();
  overlayWatch.cancel();
  return 0;
}
