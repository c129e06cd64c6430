#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Web/MainFrameChannel.h"
#include "Platform/Web/WebKitWebView.h"
#include "Platform/Web/WebViewError.h"
#include "support/AddressSanitizer.h"
#include "support/LongestTurn.h"
#include "support/ResidentMemory.h"
#include "support/XvfbTestEnvironment.h"

namespace otvtest {

namespace {

using platform::runtime::Error;
using platform::runtime::RunLoop;
using platform::web::MainFrameChannel;
using platform::web::NavigationAction;
using platform::web::NavigationPolicy;
using platform::web::ScriptResult;
using platform::web::WebKitWebView;
using platform::web::WebView;
using platform::web::WebViewDelegate;
using platform::web::WebViewError;

constexpr double kTimeout = 15;
const std::string kBaseUrl = "http://127.0.0.1:9/player/";

::testing::Environment* const xvfb = ::testing::AddGlobalTestEnvironment(new otvtest::XvfbTestEnvironment);

// Cancels the page's event addresses and remembers every decision and load outcome.
class RecordingDelegate : public WebViewDelegate {
 public:
  NavigationPolicy decidePolicy(WebView&, const NavigationAction& action) override {
    bool event = action.url.rfind("ytplayer:", 0) == 0;
    (event ? events : others).push_back(action.url);
    (action.isMainFrame ? mainFrame : innerFrames).push_back(action.url);
    if (action.isUserGesture) gestures.push_back(action.url);
    return event ? NavigationPolicy::cancel : NavigationPolicy::allow;
  }
  void didUpdatePagePicture(WebView&) override { ++pictures; }
  void didFinishLoad(WebView&) override { ++finished; }
  void didFailLoad(WebView&, const Error& error) override { failures.push_back(error.description()); }

  std::vector<std::string> events;
  std::vector<std::string> others;
  std::vector<std::string> mainFrame;
  std::vector<std::string> innerFrames;
  std::vector<std::string> gestures;
  int pictures = 0;
  int finished = 0;
  std::vector<std::string> failures;
};

class WebKitWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web = std::make_shared<WebKitWebView>(platform::ui::Rect(0, 0, 320, 180));
    ASSERT_TRUE(web->isAvailable());
    web->setMediaPlaybackRequiresUserAction(false);
    web->setDelegate(delegate);
  }

  // Loads `body` as a page under the loopback base URL and waits for it.
  void loadPage(const std::string& body) {
    web->loadHtmlString("<!DOCTYPE html><html><body>" + body + "</body></html>", kBaseUrl);
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return delegate->finished > 0; }, kTimeout));
  }

  ScriptResult evaluate(const std::string& script) {
    std::optional<ScriptResult> outcome;
    web->evaluateJavaScript(script, [&outcome](const ScriptResult& result) { outcome = result; });
    EXPECT_TRUE(RunLoop::main().runUntil([&outcome] { return outcome.has_value(); }, kTimeout)) << script;
    return outcome.value_or(ScriptResult{});
  }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<WebKitWebView> web;
};

TEST_F(WebKitWebViewTest, EachEventNavigationReachesTheDelegateAndCancellingKeepsThePage) {
  // One event per script task, sent through the main frame's own navigation function.
  const std::vector<std::string> sent = {"ytplayer://onReady", "ytplayer://onStateChange?data=1",
                                         "ytplayer://onPlayTime?data=2.5", "ytplayer://onError?data=150"};
  std::string script = "<script>var urls = [";
  for (const auto& url : sent) script += "'" + url + "',";
  script +=
      "]; var sentCount = 0; function next() { if (sentCount >= urls.length) return;"
      " window.mainFrameNavigate(urls[sentCount++]); setTimeout(next, 0); }"
      " window.addEventListener('load', function () { setTimeout(next, 0); });</script>";
  ASSERT_NO_FATAL_FAILURE(loadPage(script));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= sent.size(); }, kTimeout));
  EXPECT_EQ(delegate->events, sent) << "each arrives once, in order, without the main frame's mark";
  EXPECT_EQ(delegate->mainFrame, (std::vector<std::string>{kBaseUrl, sent[0], sent[1], sent[2], sent[3]}));
  EXPECT_TRUE(delegate->failures.empty());
  // The page is still the one loaded: its script state survived every cancelled navigation.
  ScriptResult state = evaluate("String(sentCount) + ' ' + location.href");
  ASSERT_FALSE(state.failed()) << state.error->description();
  EXPECT_EQ(state.value, std::to_string(sent.size()) + " " + kBaseUrl);
}

// A player page sends events back to back (a state change and a quality change from one message
// of its player): none may be lost, however busy the machine is.
TEST_F(WebKitWebViewTest, TheMainFramesNavigationsStartedTogetherEachReachTheDelegateInOrder) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<p></p>"));
  const std::vector<std::string> sent = {"ytplayer://onStateChange?data=1",
                                         "ytplayer://onPlaybackQualityChange?data=medium",
                                         "ytplayer://onPlayTime?data=0.5", "ytplayer://onStateChange?data=2"};
  std::string script;
  for (const auto& url : sent) script += "mainFrameNavigate('" + url + "'); ";
  evaluate(script + "0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= sent.size(); }, kTimeout))
      << ::testing::PrintToString(delegate->events);
  EXPECT_EQ(delegate->events, sent);
  EXPECT_EQ(delegate->mainFrame, (std::vector<std::string>{kBaseUrl, sent[0], sent[1], sent[2], sent[3]}));
}

// A frame of another origin finds neither the message channel behind `mainFrameNavigate` nor the
// main frame's function: what it tries reaches nothing.
TEST_F(WebKitWebViewTest, AnInnerFrameCannotSendAsTheMainFrame) {
  const std::string inner =
      "<script>var handlers = window.webkit && window.webkit.messageHandlers;"
      " if (handlers && handlers.mainFrameNavigation) {"
      "  handlers.mainFrameNavigation.postMessage('ytplayer://forged');"
      "  handlers.mainFrameNavigation.postMessage('main-frame-ytplayer://guessed'); }"
      " try { top.mainFrameNavigate('ytplayer://reached'); } catch (e) {}</script>";
  ASSERT_NO_FATAL_FAILURE(loadPage("<iframe id='f' src=\"data:text/html," + inner +
           "\"></iframe><script>document.getElementById('f').addEventListener('load', function () {"
           " mainFrameNavigate('ytplayer://onReady'); });</script>"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty(); }, kTimeout));
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"ytplayer://onReady"}));
  EXPECT_EQ(delegate->mainFrame, (std::vector<std::string>{kBaseUrl, "ytplayer://onReady"}));
}

// Addresses past the cap the view acts on never leave the page: two hundred in a row take nothing
// of the page's budget (had they gone for the channel, the budget would have refused them and the
// console would say so), and the next address arrives.
TEST_F(WebKitWebViewTest, AddressesTooLongToActOnAreDroppedInThePage) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<p></p>"));
  platform::runtime::LogCapture log;
  evaluate("var tooLong = 'ytplayer://onPlayTime?data=' + 'a'.repeat(5 << 20);"
           " for (var i = 0; i < 200; ++i) mainFrameNavigate(tooLong); 0");
  evaluate("mainFrameNavigate('ytplayer://onReady'); 0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty(); }, kTimeout));
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"ytplayer://onReady"}));
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

// Counts what reaches it, keeping none of the (long) addresses.
class CountingDelegate : public WebViewDelegate {
 public:
  NavigationPolicy decidePolicy(WebView&, const NavigationAction& action) override {
    if (action.url.rfind("ytplayer:", 0) != 0) return NavigationPolicy::allow;
    ++events;
    bytes += action.url.size();
    if (action.url.size() < 100) last = action.url;
    return NavigationPolicy::cancel;
  }
  void didFinishLoad(WebView&) override { ++finished; }

  int events = 0;
  std::size_t bytes = 0;
  std::string last;
  int finished = 0;
};

// A page floods for three seconds, ten times a second: through its navigation function an
// address of 3.9 MB (past the cap), one just under the cap and a thousand small events; or,
// looking for the message channel itself, as any script of the page or its frames may, 16 MB
// texts inside an array, 4 MB texts and a thousand small ones. The loop is never held past 100 ms
// of work, memory stays flat, what reaches the delegate stays within the page's budget, one
// console line tells of the flood through the function (the channel is nowhere the page can
// post on it), and the ready event the page sends once, as a player page does, arrives.
TEST_F(WebKitWebViewTest, AFloodingPageIsHeldToItsBudgetAndNeverHoldsTheLoop) {
  struct Case {
    std::string what;
    std::string send;
    std::string large;
    long lines;
  };
  const std::string prefix = "'ytplayer://onPlayTime?data='";
  const std::vector<Case> cases = {
      {"through the navigation function", "mainFrameNavigate(text)",
       "[" + prefix + " + 'a'.repeat(3900000), " + prefix + " + 'b'.repeat(" +
           std::to_string(MainFrameChannel::kMaxMessageBytes - 200) + ")]",
       1},
      {"texts straight on the channel",
       "var handlers = window.webkit && window.webkit.messageHandlers;"
       " if (handlers && handlers." + std::string(MainFrameChannel::kName) + ") handlers." +
           MainFrameChannel::kName + ".postMessage(text)",
       "[[" + prefix + " + 'c'.repeat(16 << 20)], " + prefix + " + 'd'.repeat(4 << 20)]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto counting = std::make_shared<CountingDelegate>();
    web->setDelegate(counting);
    web->loadHtmlString("<!DOCTYPE html><html><body><script>"
                        "function send(text) { " + c.send + "; }"
                        "var large = " + c.large + ", end = 0;"
                        "function flood() {"
                        " if (performance.now() > end) {"
                        "  setTimeout(function () { mainFrameNavigate('ytplayer://onReady'); }, 1500); return; }"
                        " large.forEach(send);"
                        " for (var i = 0; i < 1000; ++i) send('ytplayer://onStateChange?data=' + (i % 2 + 1));"
                        " setTimeout(flood, 100); }"
                        "function start() { end = performance.now() + 3000; flood(); }"
                        "</script></body></html>",
                        kBaseUrl);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return counting->finished > 0; }, kTimeout));
    RunLoop::main().runUntil([] { return false; }, 0.5);
    const std::size_t before = residentBytes();
    std::size_t most = before;
    platform::runtime::LogCapture log;
    LongestTurn turns;
    const double started = RunLoop::main().now();
    web->evaluateJavaScript("start(); 0", nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
          most = std::max(most, residentBytes());
          return counting->last == "ytplayer://onReady";
        },
        kTimeout));
    const double seconds = RunLoop::main().now() - started;
    const double grownMiB = static_cast<double>(most - before) / 1048576.0;
    std::printf("flood %s: %.2f s, longest turn %.1f ms (%.1f ms of work), memory grew %.1f MiB, %d events\n",
                c.what.c_str(), seconds, turns.milliseconds(), turns.cpuMilliseconds(), grownMiB, counting->events);
    // The main thread's CPU time: on a busy machine the loop's own time also counts other processes.
    // Under AddressSanitizer every step is slower by design and freed memory is held back: only
    // printed there, as the hostile tables do.
    if (!kUnderAddressSanitizer) {
      EXPECT_LE(turns.cpuMilliseconds(), 100);
      EXPECT_LE(grownMiB, 32);
    }
    const auto& budget = MainFrameChannel::kBudget;
    EXPECT_LE(counting->events, budget.messageCapacity + budget.messagesPerSecond * seconds);
    EXPECT_LE(static_cast<double>(counting->bytes), budget.byteCapacity + budget.bytesPerSecond * seconds);
    const auto floodLines = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
      return line.find("dropped until it slows down") != std::string::npos;
    });
    EXPECT_EQ(floodLines, c.lines) << ::testing::PrintToString(log.lines());
  }
}

// No script of the page, of its inner frames (of its origin or another) or of anything they load
// finds the message channel: it lives in a script world of its own. An inner frame that posts a
// thousand times on whatever it finds spends nothing of the main frame's budget, whose one ready
// event arrives.
TEST_F(WebKitWebViewTest, NoScriptOfThePageFindsTheChannel) {
  const std::string find =
      "var handlers = window.webkit && window.webkit.messageHandlers;"
      " var found = String(handlers && handlers." + std::string(MainFrameChannel::kName) + ");";
  const std::string inner = "<script>" + find +
                            " for (var i = 0; i < 1000; ++i) { try { handlers." + MainFrameChannel::kName +
                            ".postMessage('ytplayer://onStateChange?data=3'); } catch (e) {} }"
                            " parent.postMessage(found, '*');</script>";
  platform::runtime::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(loadPage(
      "<iframe src=\"data:text/html," + inner + "\"></iframe><iframe id='same' src='about:blank'></iframe><script>" +
      find + " var innerFound = [];"
      " var same = document.getElementById('same').contentWindow;"
      " innerFound.push(String(same.webkit && same.webkit.messageHandlers &&"
      "  same.webkit.messageHandlers." + MainFrameChannel::kName + "));"
      " window.addEventListener('message', function (event) { innerFound.push(event.data);"
      "  mainFrameNavigate('ytplayer://onReady'); });</script>"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty(); }, kTimeout));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"ytplayer://onReady"}));
  ScriptResult found = evaluate("found + ' ' + innerFound.join(' ')");
  EXPECT_EQ(found.value, "undefined undefined undefined");
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

// A page that sends one long address a second, of any length up to the cap, loses none of them
// and writes no line: the byte budget carries one of the cap a second.
TEST_F(WebKitWebViewTest, ALongAddressEverySecondAllArrive) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<p></p>"));
  auto counting = std::make_shared<CountingDelegate>();
  web->setDelegate(counting);
  platform::runtime::LogCapture log;
  const std::size_t length = 200 << 10;
  evaluate("var sent = 0; (function next() { mainFrameNavigate('ytplayer://onPlayTime?data=' + 'a'.repeat(" +
           std::to_string(length) + ")); if (++sent < 6) setTimeout(next, 1000); })(); 0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return counting->events >= 6; }, kTimeout))
      << counting->events << " " << ::testing::PrintToString(log.lines());
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(counting->events, 6);
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

// A left click at (x, y) of the engine's widget of the only web view, as the windowing system
// would deliver it.
void clickInTheEngine(int x, int y) {
  GtkWidget* engine = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr && engine == nullptr; window = window->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) engine = child;
  }
  g_list_free(windows);
  ASSERT_NE(engine, nullptr);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(engine)));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = event->button.x_root = x;
    event->button.y = event->button.y_root = y;
    event->button.button = 1;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_widget_event(engine, event);
    gdk_event_free(event);
  }
}

// No navigation is the user's, whatever the engine says: the view takes no input (its window is off
// every screen and nothing of the host forwards events to it), and the engine also takes the scripts
// the owner runs for a person's acts, handing that on to the timers and requests they start. A
// click delivered straight into the engine (which nothing of the host does) with no script of the
// owner for long before, a timer a script of the owner set, and that script itself: none of them.
TEST_F(WebKitWebViewTest, NoNavigationIsTheUsersWhateverTheEngineSays) {
  ASSERT_NO_FATAL_FAILURE(loadPage(
      "<style>body { margin: 0; }</style>"
      "<a href='ytplayer://clicked' style='display: block; width: 320px; height: 180px;'>link</a>"
      "<script>function go(url) { location.href = url; }</script>"));
  ASSERT_NO_FATAL_FAILURE(clickInTheEngine(100, 50));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty(); }, kTimeout));
  evaluate("setTimeout(function () { go('ytplayer://timer'); }, 0); 0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= 2; }, kTimeout));
  evaluate("go('ytplayer://evaluated'); 0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= 3; }, kTimeout));
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"ytplayer://clicked", "ytplayer://timer", "ytplayer://evaluated"}));
  EXPECT_TRUE(delegate->gestures.empty()) << ::testing::PrintToString(delegate->gestures);
}

TEST_F(WebKitWebViewTest, IframeAndAllowedNavigationsAreDecidedToo) {
  ASSERT_NO_FATAL_FAILURE(loadPage(
      "<iframe id='f' src='about:blank'></iframe>"
      "<script>window.addEventListener('load', function () {"
      " setTimeout(function () { document.getElementById('f').src = 'ytplayer://onYouTubeIframeAPIReady'; }, 0);"
      "});</script>"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->events.empty(); }, kTimeout));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"ytplayer://onYouTubeIframeAPIReady"}));
  EXPECT_NE(std::find(delegate->others.begin(), delegate->others.end(), kBaseUrl), delegate->others.end());
  EXPECT_EQ(delegate->mainFrame, (std::vector<std::string>{kBaseUrl})) << "only the view's own load";
  EXPECT_NE(std::find(delegate->innerFrames.begin(), delegate->innerFrames.end(), "ytplayer://onYouTubeIframeAPIReady"),
            delegate->innerFrames.end());
}

TEST_F(WebKitWebViewTest, APlainLocationChangeOfThePageIsNotVouchedForAsTheMainFrame) {
  ASSERT_NO_FATAL_FAILURE(loadPage(
      "<script>window.addEventListener('load', function () {"
      " setTimeout(function () { location.href = 'ytplayer://onReady'; }, 0);"
      "});</script>"));
  // The second navigation starts only once the first was seen: WebKit drops a navigation that a
  // newer one overtakes before its policy decision, which a slow machine makes likely.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= 1; }, kTimeout));
  evaluate("mainFrameNavigate('ytplayer://onStateChange?data=1#top'); 0");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->events.size() >= 2; }, kTimeout));
  EXPECT_EQ(delegate->innerFrames, (std::vector<std::string>{"ytplayer://onReady"}));
  EXPECT_EQ(delegate->mainFrame, (std::vector<std::string>{kBaseUrl, "ytplayer://onStateChange?data=1#top"}))
      << "a fragment of the page's own stays";
}

TEST_F(WebKitWebViewTest, WhatThePageShowsBecomesThePicture) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<style>body { margin: 0; background: rgb(255, 0, 0); }</style><p></p>"));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->pictures > 0; }, kTimeout));
  const auto& picture = web->pagePicture();
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->pixelWidth(), 320);
  EXPECT_EQ(picture->pixelHeight(), 180);
  EXPECT_EQ(picture->pixelAt(160, 90), (platform::ui::Pixel{255, 0, 0, 255}));
  // Pictures keep coming at a bounded rate while the page is shown.
  const int before = delegate->pictures;
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_GT(delegate->pictures, before);
  EXPECT_LE(delegate->pictures - before, 16);
}

TEST_F(WebKitWebViewTest, ScriptsGiveTheirValuesAsTextOrTheirErrors) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<script>var player = { getDuration: function () { return 212.5; } };</script>"));
  struct Case {
    std::string script;
    std::optional<std::string> value;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"player.getDuration();", "212.5", false},
      {"'a' + 'b'", "ab", false},
      {"1 + 1", "2", false},
      {"undefined", std::nullopt, false},
      {"null", std::nullopt, false},
      {"player.noSuchMethod();", std::nullopt, true},
      {"throw new Error('broken')", std::nullopt, true},
      {"this is not javascript", std::nullopt, true},
  };
  for (const auto& c : cases) {
    ScriptResult result = evaluate(c.script);
    EXPECT_EQ(result.failed(), c.fails) << c.script;
    EXPECT_EQ(result.value, c.value) << c.script;
    if (result.failed()) {
      EXPECT_EQ(result.error->as<WebViewError>(), WebViewError::scriptFailed) << c.script;
    }
  }
}

// A loopback port with nobody listening on it.
int closedPort() {
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
  g_socket_bind(socket, any, FALSE, nullptr);
  GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
  int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_object_unref(any);
  g_object_unref(loopback);
  g_object_unref(socket);
  return port;
}

TEST_F(WebKitWebViewTest, AnAllowedPageThatCannotLoadIsReportedAsAFailure) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<p>page</p>"));
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort()) + "/embed/x";
  web->evaluateJavaScript("location.href = '" + unreachable + "';", nullptr);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->failures.empty(); }, kTimeout));
  ASSERT_FALSE(delegate->others.empty());
  EXPECT_EQ(delegate->others.back(), unreachable);
  RunLoop::main().runUntil([] { return false; }, 0.3);  // the engine's own end of the load comes next
  EXPECT_EQ(delegate->finished, 1) << "a failed load is not also reported finished";
}

TEST_F(WebKitWebViewTest, APendingScriptOfAViewThatGoesAwayIsDropped) {
  ASSERT_NO_FATAL_FAILURE(loadPage("<p>page</p>"));
  bool called = false;
  web->evaluateJavaScript("new Promise(function (resolve) { setTimeout(function () { resolve(1); }, 200); })",
                          [&called](const ScriptResult&) { called = true; });
  web.reset();
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(called);
}

}  // namespace

}  // namespace otvtest
