// The web page rows: the YouTube player view's page flooding, beside a bare WebKitGTK view whose page
// posts the same; its iframe API flooding the page's callbacks; and a page that looks for the message
// channel to post texts on it straight.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/LongestTurn.h"
#include "support/PrivateXvfb.h"
#include "support/RecordingYTPlayerDelegate.h"
#include "support/ResidentMemory.h"
#include "support/ThreadedHttpServer.h"

namespace otvbench {

namespace {

using platform::runtime::RunLoop;

constexpr double kPageGiveUpSeconds = 60;

// One run of the page-flood row, from the page's first event on: the longest main-loop turn (ms)
// and the most CPU time the main thread spent in one turn (ms), the most the process's resident
// memory grew while the page flooded (MiB), and how much of that growth was left a second after
// the web view was released (MiB).
struct PageFloodRun {
  double longest = 0;
  double work = 0;
  double grownMiB = 0;
  double keptMiB = 0;
};

// The flood, given a way to send one text: the page says it is ready, and a second later floods;
// after its five seconds, and a pause of 1.5 s, it sends an error event, which ends the run.
std::string floodScript(const std::string& send) {
  return "(function () { function send(text) { " + send +
         "; }"
         " var big = 'ytplayer://onPlayTime?data=' + 'a'.repeat(3900000);"
         " var end = 0;"
         " send('ytplayer://onReady');"
         " function flood() {"
         "  if (performance.now() > end) {"
         "   setTimeout(function () { send('ytplayer://onError?data=100'); }, 1500); return; }"
         "  send(big);"
         "  for (var i = 0; i < 320; ++i) send('ytplayer://onStateChange?data=' + (i % 2 + 1));"
         "  setTimeout(flood, 100); }"
         " setTimeout(function () { end = performance.now() + 5000; flood(); }, 1000); })();";
}

void startDisplay() {
  static otvtest::PrivateXvfb display;
  static const bool started = [] {
    if (auto problem = display.start()) {
      std::fprintf(stderr, "hostile: no X display: %s\n", problem->c_str());
      std::exit(1);
    }
    return true;
  }();
  (void)started;
}

// The SDK's YouTube player view on a 640x360 root view, loading a clip with `api` as its iframe API
// script, served from a server of its own (its thread named `threadName`). When it goes, the
// player's iframe API address is set back to its default before the views and the server go.
struct ApiPlayer {
  ApiPlayer(const char* threadName, std::string api)
      : server(threadName, [api = std::move(api)](SoupServerMessage* message, const std::string& path) {
          if (path == "/iframe_api") {
            otvtest::ThreadedHttpServer::respond(message, "text/javascript", api);
          } else {
            otvtest::ThreadedHttpServer::respondStatus(message, 404);
          }
        }) {
    otv::YTPlayerView::setIframeApiUrl("http://127.0.0.1:" + std::to_string(server.port()) + "/iframe_api");
    root->addSubview(player);
    player->setDelegate(delegate);
    player->load("clip");
  }
  ~ApiPlayer() { otv::YTPlayerView::setIframeApiUrl(std::nullopt); }
  ApiPlayer(const ApiPlayer&) = delete;
  ApiPlayer& operator=(const ApiPlayer&) = delete;

  otvtest::ThreadedHttpServer server;
  std::shared_ptr<platform::ui::View> root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 640, 360));
  std::shared_ptr<otv::YTPlayerView> player = std::make_shared<otv::YTPlayerView>(platform::ui::Rect(0, 0, 640, 360));
  std::shared_ptr<otvtest::RecordingYTPlayerDelegate> delegate = std::make_shared<otvtest::RecordingYTPlayerDelegate>();
};

double mib(std::size_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Runs the loop until the page is `ready`, then until `done`, noting the longest turn and the most
// memory meanwhile; then `release`, and what memory is left a second later.
PageFloodRun measure(const std::function<bool()>& ready, const std::function<bool()>& done,
                     const std::function<void()>& release) {
  PageFloodRun run;
  RunLoop::main().runUntil(ready, kPageGiveUpSeconds);
  const std::size_t before = otvtest::residentBytes();
  std::size_t most = before;
  {
    otvtest::LongestTurn turns;
    RunLoop::main().runUntil(
        [&] {
          most = std::max(most, otvtest::residentBytes());
          return done();
        },
        kPageGiveUpSeconds);
    run.longest = turns.milliseconds();
    run.work = turns.cpuMilliseconds();
  }
  run.grownMiB = mib(most - before);
  release();
  RunLoop::main().runUntil([] { return false; }, 1);
  const std::size_t after = otvtest::residentBytes();
  run.keptMiB = after > before ? mib(after - before) : 0;
  return run;
}

// The flood, for five seconds: an address of 3.9 MB ten times a second and 16,000 state changes
// in all, from a player page. `sdkPageFlood` runs the SDK's YouTube player view on it (the page
// built from its template, the flood as the page's iframe API script); `webKitPageFlood` runs a
// bare WebKitGTK view whose page posts the same on a script message channel of its own, each
// message read as a handler usually does. A private X display is started on first use.
PageFloodRun sdkPageFlood() {
  startDisplay();
  ApiPlayer page("page-flood", floodScript("mainFrameNavigate(text)"));
  return measure([&] { return page.delegate->hasHeard("ready"); },
                 [&] { return page.delegate->hasHeard("error videoNotFound"); },
                 [&] {
                   page.player->removeFromSuperview();
                   page.player.reset();
                   page.delegate->heard.clear();
                   page.delegate->heard.shrink_to_fit();
                 });
}

PageFloodRun webKitPageFlood() {
  startDisplay();
  gtk_init_check(nullptr, nullptr);
  struct State {
    bool ready = false;
    bool done = false;
  } state;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(window), -20000, -20000);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_signal_connect(content, "script-message-received::flood",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                     GBytes* bytes = jsc_value_to_string_as_bytes(webkit_javascript_result_get_js_value(result));
                     gsize size = 0;
                     const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                     auto* state = static_cast<State*>(data);
                     const std::string_view message(text, size);
                     if (message == "ytplayer://onReady") state->ready = true;
                     if (message == "ytplayer://onError?data=100") state->done = true;
                     g_bytes_unref(bytes);
                   }),
                   &state);
  webkit_user_content_manager_register_script_message_handler(content, "flood");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
  gtk_widget_show_all(window);
  const std::string page = "<!DOCTYPE html><html><body><script>" +
                           floodScript("window.webkit.messageHandlers.flood.postMessage(text)") +
                           "</script></body></html>";
  webkit_web_view_load_html(view, page.c_str(), "http://127.0.0.1:9/player/");
  return measure([&] { return state.ready; }, [&] { return state.done; },
                 [&] {
                   g_signal_handlers_disconnect_by_data(content, &state);
                   gtk_widget_destroy(window);
                   g_object_unref(content);
                 });
}

// A small iframe API for the player rows: its player is ready at once, answers play and pause
// with their states, and `flood(seconds, every, burst)` runs `burst` in the page every `every` ms
// for `seconds`.
constexpr const char* kFloodingApi =
    "(function () {"
    " function Player(id, config) { var self = this; this.events = config.events || {};"
    "  setTimeout(function () { self.emit('onReady'); }, 0); }"
    " Player.prototype.emit = function (name, data) { var handler = this.events[name];"
    "  var callable = typeof handler === 'function' ? handler : window[handler];"
    "  if (typeof callable === 'function') callable({ target: this, data: data }); };"
    " Player.prototype.later = function (state) { var self = this;"
    "  setTimeout(function () { self.emit('onStateChange', state); }, 0); };"
    " Player.prototype.playVideo = function () { this.later(1); };"
    " Player.prototype.pauseVideo = function () { this.later(2); };"
    " Player.prototype.stopVideo = function () { this.later(-1); };"
    " Player.prototype.getCurrentTime = function () { return 1; };"
    " Player.prototype.getDuration = function () { return 60; };"
    " Player.prototype.getVideoUrl = function () { return 'http://127.0.0.1/watch?v=clip'; };"
    " Player.prototype.getVideoEmbedCode = function () { return ''; };"
    " window.YT = { Player: Player };"
    " window.flood = function (seconds, every, burst) { var end = performance.now() + seconds * 1000;"
    "  (function next() { burst(); if (performance.now() < end) setTimeout(next, every); })(); };"
    " setTimeout(function () { window.onYouTubeIframeAPIReady(); }, 0); })();";

// One run of a player row: the longest turn and the most CPU time of one turn (ms) from the flood's
// start until the player answered pause and play after it, the most memory grew meanwhile (MiB),
// and how long the paused and playing states took to come after their commands (s; -1: never).
struct PlayerFloodRun {
  double longest = 0;
  double work = 0;
  double grownMiB = 0;
  double paused = -1;
  double playing = -1;
};

// The SDK's YouTube player view on the flooding API: once ready, `flood` runs in the page for
// `seconds`; half a second after it, pause then play, each given 10 s to bring its state.
PlayerFloodRun playerFlood(const std::string& flood, double seconds) {
  startDisplay();
  ApiPlayer page("player-flood", kFloodingApi);
  const auto& player = page.player;
  const auto& delegate = page.delegate;
  PlayerFloodRun run;
  RunLoop::main().runUntil([&] { return delegate->hasHeard("ready"); }, kPageGiveUpSeconds);
  const std::size_t before = otvtest::residentBytes();
  std::size_t most = before;
  const auto waitHearing = [&](const std::string& line, double limit) {
    const double asked = RunLoop::main().now();
    const bool heard = RunLoop::main().runUntil(
        [&] {
          most = std::max(most, otvtest::residentBytes());
          return delegate->hasHeard(line);
        },
        limit);
    return heard ? RunLoop::main().now() - asked : -1.0;
  };
  {
    otvtest::LongestTurn turns;
    player->webView()->evaluateJavaScript(flood, nullptr);
    waitHearing("never", seconds + 0.5);
    delegate->heard.clear();
    player->pauseVideo();
    run.paused = waitHearing("state paused", 10);
    player->playVideo();
    run.playing = waitHearing("state playing", 10);
    run.longest = turns.milliseconds();
    run.work = turns.cpuMilliseconds();
  }
  run.grownMiB = mib(most - before);
  player->removeFromSuperview();
  return run;
}

void printPlayerFloodRow(const char* name, const std::string& flood, double seconds) {
  PlayerFloodRun worst;
  for (int i = 0; i < kRuns; ++i) {
    const PlayerFloodRun r = playerFlood(flood, seconds);
    std::printf(
        "hostile: %s, run %d: longest turn %.1f ms (%.1f ms of work); memory grew %.1f MiB; paused %.3f s and "
        "playing %.3f s after their commands\n",
        name, i + 1, r.longest, r.work, r.grownMiB, r.paused, r.playing);
    const auto later = [](double a, double b) { return a < 0 || b < 0 ? -1.0 : std::max(a, b); };
    worst = {std::max(worst.longest, r.longest), std::max(worst.work, r.work), std::max(worst.grownMiB, r.grownMiB),
             i == 0 ? r.paused : later(worst.paused, r.paused), i == 0 ? r.playing : later(worst.playing, r.playing)};
  }
  const bool met = worst.longest <= 100 && worst.paused >= 0 && worst.paused <= 1 && worst.playing >= 0 &&
                   worst.playing <= 1;
  std::printf(
      "hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms, states within 1 s%s; memory grew %.1f MiB; "
      "paused %.3f s, playing %.3f s after their commands (-1: never)\n",
      name, worst.longest, met ? "" : "  MISSED", worst.grownMiB, worst.paused, worst.playing);
  std::fflush(stdout);
}

}  // namespace

void printPageFloodRow(const char* name) {
  PageFloodRun sdk, webKit;
  for (int i = 0; i < kRuns; ++i) {
    const PageFloodRun a = sdkPageFlood(), b = webKitPageFlood();
    std::printf(
        "hostile: web: page flood, run %d: longest turn %.1f ms (SDK; %.1f ms of work) vs %.1f ms (WebKitGTK "
        "alone; %.1f ms of work); memory grew %.1f MiB vs %.1f MiB, %.1f MiB vs %.1f MiB left after release\n",
        i + 1, a.longest, a.work, b.longest, b.work, a.grownMiB, b.grownMiB, a.keptMiB, b.keptMiB);
    sdk = {std::max(sdk.longest, a.longest), std::max(sdk.work, a.work), std::max(sdk.grownMiB, a.grownMiB),
           std::max(sdk.keptMiB, a.keptMiB)};
    webKit = {std::max(webKit.longest, b.longest), std::max(webKit.work, b.work), std::max(webKit.grownMiB, b.grownMiB),
              std::max(webKit.keptMiB, b.keptMiB)};
  }
  std::printf(
      "hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (WebKitGTK alone); goal <= 100 ms%s; memory grew "
      "%.1f MiB vs %.1f MiB, %.1f MiB vs %.1f MiB left after release\n",
      name, sdk.longest, webKit.longest, sdk.longest <= 100 ? "" : "  MISSED", sdk.grownMiB, webKit.grownMiB,
      sdk.keptMiB, webKit.keptMiB);
  std::fflush(stdout);
}


// The iframe API calls the page's state callback 200 times every 4 ms for 15 s (stale "buffering").
void printCallbackFloodRow(const char* name) {
  printPlayerFloodRow(name, "flood(15, 4, function () { for (var i = 0; i < 200; ++i) onStateChange({ data: 3 }); }); 0",
                      15);
}

// The iframe API looks for the message channel and posts on it straight for 10 s: a 4 MB text ten
// times a second and a 16 MB text inside an array four times a second.
void printTextsOnTheChannelRow(const char* name) {
  printPlayerFloodRow(name,
                      "var handlers = window.webkit && window.webkit.messageHandlers;"
                      " var channel = handlers && handlers.mainFrameNavigation;"
                      " var four = 'ytplayer://onPlayTime?data=' + 'a'.repeat(4 << 20), sixteen = ['b'.repeat(16 << 20)];"
                      " var ticks = 0; flood(10, 100, function () { if (!channel) return;"
                      "  channel.postMessage(four); if (ticks++ % 5 < 2) channel.postMessage(sixteen); }); 0",
                      10);
}

}  // namespace otvbench
