#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Runtime/Log.h"
#include "Testing/Web/FakeWebView.h"
#include "Platform/Web/WebViewError.h"
#include "support/PlayerPage.h"
#include "support/TestEnvironment.h"
#include "support/RecordingYTPlayerDelegate.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

using otv::YTPlaybackQuality;
using otv::YTPlayerError;
using otv::YTPlayerState;
using otv::YTPlayerView;
using platform::foundation::JsonAccess;
using platform::foundation::RecordingUrlOpener;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;
using platform::web::FakeWebView;
using platform::web::NavigationPolicy;
using platform::web::ScriptResult;
using platform::web::WebView;

class YTPlayerViewTest : public ::testing::Test {
 protected:
  void SetUp() override { player->setDelegate(delegate); }
  void TearDown() override { YTPlayerView::setIframeApiUrl(std::nullopt); }

  std::shared_ptr<FakeWebView> web() const { return env.latestWebView(); }
  std::size_t made() const { return env.webViews().size(); }
  platform::foundation::Json pageParams() const { return playerPageParams(*web()); }

  TestEnvironment env;
  ManualRunLoop* loop = &env.loop();
  RecordingUrlOpener* opener = &env.opener();
  std::shared_ptr<RecordingYTPlayerDelegate> delegate = std::make_shared<RecordingYTPlayerDelegate>();
  std::shared_ptr<YTPlayerView> player = std::make_shared<YTPlayerView>(Rect(0, 0, 320, 180));
};

TEST(YTPlayerEnumerationsTest, ValuesFromTextAndTheirLists) {
  EXPECT_EQ(otv::YTPlayerStateGetValue(std::nullopt), YTPlayerState::unknown);
  EXPECT_EQ(otv::YTPlayerStateGetValue("4"), YTPlayerState::unknown);
  EXPECT_EQ(otv::YTPlayerStateGetValue("Playing"), YTPlayerState::unknown);
  EXPECT_EQ(otv::YTPlayerStateGetValue("5"), YTPlayerState::cued);
  EXPECT_EQ(otv::YTPlayerStateGetValue("-1"), YTPlayerState::unstarted);
  EXPECT_EQ(platform::foundation::fromRawValue<YTPlayerState>("4"), std::nullopt);
  EXPECT_EQ(platform::foundation::fromRawValue<YTPlayerState>("unknown"), YTPlayerState::unknown);
  EXPECT_EQ(otv::YTPlaybackQualityGetValue("highres"), YTPlaybackQuality::highRes);
  EXPECT_EQ(otv::YTPlaybackQualityGetValue("default"), YTPlaybackQuality::def);
  EXPECT_EQ(otv::YTPlaybackQualityGetValue("HD720"), YTPlaybackQuality::unknown);
  EXPECT_EQ(rawValue(YTPlaybackQuality::auto_), "auto");
  EXPECT_EQ(otv::YTPlayerErrorGetValue("100"), YTPlayerError::videoNotFound);
  EXPECT_EQ(otv::YTPlayerErrorGetValue("unknown"), YTPlayerError::unknown);
  EXPECT_EQ(otv::YTPlayerStateAllValues().size(), 7u);
  EXPECT_EQ(otv::YTPlayerStateAllValues().back(), YTPlayerState::unknown);
  EXPECT_EQ(otv::YTPlaybackQualityAllValues().size(), 9u);
  EXPECT_EQ(otv::YTPlayerErrorAllValues().size(), 6u);
  EXPECT_EQ(otv::YTPlayerErrorAllValues().back(), YTPlayerError::sameAsNotEmbeddable);
}

TEST_F(YTPlayerViewTest, LoadFillsTheTemplateWithTheParametersAndTheApiAddress) {
  ASSERT_TRUE(player->load("abc123"));
  ASSERT_EQ(made(), 1u);
  ASSERT_EQ(web()->loads().size(), 1u);
  EXPECT_EQ(web()->loads()[0].baseUrl, "about:blank");
  EXPECT_EQ(pageParams(), platform::foundation::Json::parse(R"({"videoId": "abc123", "playerVars": {}, "width": "100%",
      "height": "100%", "events": {"onReady": "onReady", "onStateChange": "onStateChange",
      "onPlaybackQualityChange": "onPlaybackQualityChange", "onError": "onPlayerError"}})"));
  EXPECT_NE(web()->loads()[0].html.find(R"(script.src = "https:\/\/www.youtube.com\/iframe_api";)"), std::string::npos);
  EXPECT_EQ(web()->loads()[0].html.find("%@"), std::string::npos);
  EXPECT_EQ(web()->superview(), player);
  EXPECT_EQ(web()->frame(), player->bounds());
  EXPECT_FALSE(web()->mediaPlaybackRequiresUserAction());
  EXPECT_TRUE(web()->allowsInlineMediaPlayback());
  EXPECT_EQ(web()->backgroundColor(), Color::black());
  // The page's own first navigation loads.
  EXPECT_EQ(web()->navigate("about:blank"), NavigationPolicy::allow);
}

TEST_F(YTPlayerViewTest, PlayerVariablesGoInWholeAndAnOriginBecomesTheBaseUrl) {
  auto vars = JsonAccess::value(platform::foundation::Json{{"origin", "https://host.example/"}, {"playsinline", 1}});
  ASSERT_TRUE(player->load("v", vars));
  EXPECT_EQ(pageParams()["playerVars"], (platform::foundation::Json{{"origin", "https://host.example/"}, {"playsinline", 1}}));
  EXPECT_EQ(web()->loads()[0].baseUrl, "https://host.example/");
  EXPECT_EQ(web()->navigate("https://host.example/"), NavigationPolicy::allow);
  EXPECT_EQ(web()->navigate("about:blank", true), NavigationPolicy::allow);
  // Variables that are not an object become an empty one.
  ASSERT_TRUE(player->load("v", JsonAccess::value(platform::foundation::Json::array({1, 2}))));
  EXPECT_EQ(pageParams()["playerVars"], platform::foundation::Json::object());
}

TEST_F(YTPlayerViewTest, NoValueCanLeaveThePageScript) {
  const std::string hostile = "</script><script>alert(1)</script>\u2028&x/\u2029";
  ASSERT_TRUE(player->load(hostile, JsonAccess::value(platform::foundation::Json{{"origin2", "<!--"}})));
  const std::string& html = web()->loads()[0].html;
  EXPECT_EQ(html.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  EXPECT_EQ(html.find("\u2028"), std::string::npos);
  EXPECT_EQ(html.find("\u2029"), std::string::npos);
  EXPECT_EQ(pageParams()["videoId"], hostile) << "the value itself is unchanged";
}

TEST_F(YTPlayerViewTest, CommandsRunTheirScriptsWithTextAsStringLiterals) {
  player->playVideo();  // before any load: nothing to run it on
  ASSERT_TRUE(player->load("v"));
  struct Case {
    std::function<void()> command;
    std::string script;
  };
  const std::vector<Case> cases = {
      {[&] { player->playVideo(); }, "player.playVideo();"},
      {[&] { player->pauseVideo(); }, "player.pauseVideo();"},
      {[&] { player->stopVideo(); }, "player.stopVideo();"},
      {[&] { player->cueVideo("xyz", 0, YTPlaybackQuality::auto_); }, R"(player.cueVideoById("xyz", 0.0, "auto");)"},
      {[&] { player->cueVideo("a'b\"c", 12.5f, YTPlaybackQuality::hd720); },
       R"(player.cueVideoById("a'b\"c", 12.5, "hd720");)"},
      {[&] { player->cueVideo("</script>", 3, YTPlaybackQuality::def); },
       R"(player.cueVideoById("\u003c\/script\u003e", 3.0, "default");)"},
      {[&] { player->cueVideo("n", std::numeric_limits<float>::quiet_NaN(), YTPlaybackQuality::small); },
       R"(player.cueVideoById("n", 0.0, "small");)"},
  };
  for (const auto& c : cases) {
    c.command();
    ASSERT_FALSE(web()->scripts().empty());
    EXPECT_EQ(web()->scripts().back(), c.script);
  }
  EXPECT_EQ(web()->scripts().size(), cases.size());
}

TEST_F(YTPlayerViewTest, EachCallbackAddressBecomesItsDelegateCall) {
  ASSERT_TRUE(player->load("v"));
  struct Case {
    std::string url;
    bool mainFrame;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"ytplayer://onReady", true, {"ready"}},
      {"ytplayer://onStateChange?data=1", true, {"state playing"}},
      {"ytplayer://onStateChange?data=2=3", true, {"state paused"}},
      {"ytplayer://onStateChange?data=5", true, {"state cued"}},
      {"ytplayer://onStateChange", true, {"state unknown"}},
      {"ytplayer://onStateChange?data", true, {"state unknown"}},
      {"ytplayer://onStateChange?data=4", true, {"state unknown"}},
      {"ytplayer://onPlaybackQualityChange?data=hd720", true, {"quality hd720"}},
      {"ytplayer://onPlaybackQualityChange?data=HD720", true, {"quality unknown"}},
      {"ytplayer://onError?data=150", true, {"error sameAsNotEmbeddable"}},
      {"ytplayer://onError", true, {"error unknown"}},
      {"ytplayer://onPlayTime?t=12.5", true, {"time 12.5"}},
      {"ytplayer://onPlayTime?t=abc", true, {"time 0"}},
      {"ytplayer://onPlayTime?t=nan", true, {"time 0"}},
      {"ytplayer://onPlayTime", true, {"time 0"}},
      {"ytplayer://onYouTubeIframeAPIReady", true, {}},
      {"ytplayer://onYouTubeIframeAPIFailedToLoad", true, {}},
      {"ytplayer://onready", true, {}},
      {"ytplayer:onReady", true, {}},
      {"ytplayer://onReady", false, {}},
      {"ytplayer://onStateChange?data=1", false, {}},
  };
  for (const auto& c : cases) {
    delegate->heard.clear();
    EXPECT_EQ(web()->navigate(c.url, c.mainFrame), NavigationPolicy::cancel) << c.url;
    EXPECT_EQ(delegate->heard, c.heard) << c.url << (c.mainFrame ? "" : " (inner frame)");
  }
}

TEST_F(YTPlayerViewTest, NavigationPolicy) {
  ASSERT_TRUE(player->load("v"));
  struct Case {
    std::string url;
    bool mainFrame;
    NavigationPolicy policy;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"about:blank", true, NavigationPolicy::allow, false},
      {"about:blank", false, NavigationPolicy::allow, false},
      {"https://www.youtube.com/embed/abc?enablejsapi=1", false, NavigationPolicy::allow, false},
      {"https://youtube.com/embed/abc", false, NavigationPolicy::allow, false},
      {"HTTPS://WWW.YOUTUBE.COM/embed/abc", false, NavigationPolicy::allow, false},
      {"https://googleads.g.doubleclick.net/pagead/conversion/123/?x=1", false, NavigationPolicy::allow, false},
      {"https://accounts.google.com/o/oauth2/auth?x", true, NavigationPolicy::allow, false},
      {"https://content.googleapis.com/static/proxy.html?jsh=m", false, NavigationPolicy::allow, false},
      {"https://tpc.googlesyndication.com/sodar/abc.html", false, NavigationPolicy::allow, false},
      {"https://tpc.googlesyndication.com/sodar/.html", false, NavigationPolicy::allow, false},
      {"https://content.googleapis.com/static/proxy.html", false, NavigationPolicy::allow, false},
      {"https://www.youtube.com/embed/", true, NavigationPolicy::allow, false},
      // The service's other pages would replace the player page: to the system, never inside.
      {"https://www.youtube.com/watch?v=abc", true, NavigationPolicy::cancel, true},
      {"https://www.youtube.com/watch?v=abc", false, NavigationPolicy::cancel, true},
      {"https://www.youtube.com/@channel", true, NavigationPolicy::cancel, true},
      {"https://www.youtube.com/iframe_api", false, NavigationPolicy::cancel, true},
      {"https://www.youtube.com/embed", false, NavigationPolicy::cancel, true},
      {"https://m.youtube.com/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://www.youtube.com:443/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://user@www.youtube.com/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://www.googleads.g.doubleclick.net/pagead/conversion/1", false, NavigationPolicy::cancel, true},
      {"https://tpc.googlesyndication.com/sodar.html", false, NavigationPolicy::cancel, true},
      {"https://content.googleapis.com/static/proxyxhtml", false, NavigationPolicy::cancel, true},
      // Plain http, look-alike hosts, unanchored matches: to the system, never inside.
      {"http://www.youtube.com/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://wwwxyoutube.com/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://www.youtubexcom/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://www.youtube.com.evil.example/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://evil.example/?next=https://www.youtube.com/embed/abc", false, NavigationPolicy::cancel, true},
      {"https://tpc.googlesyndication.com/sodar/abc.htmlx", false, NavigationPolicy::cancel, true},
      {"https://example.com/page", true, NavigationPolicy::cancel, true},
      // Other schemes: refused, and not handed on.
      {"file:///etc/passwd", true, NavigationPolicy::cancel, false},
      {"data:text/html,hello", false, NavigationPolicy::cancel, false},
      {"javascript:alert(1)", true, NavigationPolicy::cancel, false},
      {"about:srcdoc", false, NavigationPolicy::cancel, false},
      {"intent://scan/#Intent;end", true, NavigationPolicy::cancel, false},
      {"not a url", true, NavigationPolicy::cancel, false},
  };
  for (const auto& c : cases) {
    const std::size_t openedBefore = opener->opened().size();
    EXPECT_EQ(web()->navigate(c.url, c.mainFrame, true), c.policy) << c.url;
    EXPECT_EQ(opener->opened().size() - openedBefore, c.opened ? 1u : 0u) << c.url;
    if (c.opened && !opener->opened().empty()) {
      EXPECT_EQ(opener->opened().back().toString(), c.url);
    }
  }
  EXPECT_TRUE(delegate->heard.empty());
}

// Addresses come from any script of the page or of its inner frames: a long or odd one is decided
// like any other, in time and stack that do not grow faster than its length.
TEST_F(YTPlayerViewTest, LongAndOddNavigationAddressesAreDecidedSafely) {
  ASSERT_TRUE(player->load("v"));
  const std::string mb(std::size_t(1) << 20, 'a');
  struct Case {
    std::string url;
    bool mainFrame;
    NavigationPolicy policy;
    bool opened;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"https://www.youtube.com/embed/" + mb, true, NavigationPolicy::allow, false, {}},
      {"https://www.youtube.com/embed/" + mb, false, NavigationPolicy::allow, false, {}},
      {"https://accounts.google.com/o/oauth2/" + mb, false, NavigationPolicy::allow, false, {}},
      {"https://content.googleapis.com/static/proxy.html?" + mb, false, NavigationPolicy::allow, false, {}},
      {"https://tpc.googlesyndication.com/sodar/" + mb + ".html", false, NavigationPolicy::allow, false, {}},
      {"https://tpc.googlesyndication.com/sodar/" + mb, false, NavigationPolicy::cancel, true, {}},
      {"https://www.youtube.com/watch?v=" + mb, true, NavigationPolicy::cancel, true, {}},
      {"https://www.youtube.com/watch?v=" + mb, false, NavigationPolicy::cancel, true, {}},
      {"https://" + mb + ".example/embed/", false, NavigationPolicy::cancel, true, {}},
      {"https://www.youtube.com/" + mb + "/embed/", false, NavigationPolicy::cancel, true, {}},
      {"HTTPS://WWW.YOUTUBE.COM/EMBED/" + mb, false, NavigationPolicy::allow, false, {}},
      {"javascript:" + mb, true, NavigationPolicy::cancel, false, {}},
      {"data:text/html," + mb, false, NavigationPolicy::cancel, false, {}},
      {mb, true, NavigationPolicy::cancel, false, {}},
      {"https://www.youtube.com/embed/" + mb + "\n", false, NavigationPolicy::cancel, false, {}},
      {"https://www.youtube.com/embed/\r\nhttps://evil.example/", true, NavigationPolicy::cancel, false, {}},
      {"", true, NavigationPolicy::cancel, false, {}},
      {"https://", false, NavigationPolicy::cancel, true, {}},
      {"ytplayer://onStateChange?data=" + mb, true, NavigationPolicy::cancel, false, {"state unknown"}},
      {"ytplayer://onPlayTime?data=1." + std::string(std::size_t(1) << 20, '0'), true, NavigationPolicy::cancel,
       false, {"time 1"}},
      {"ytplayer://onReady?" + mb, false, NavigationPolicy::cancel, false, {}},
      {"ytplayer://" + mb, true, NavigationPolicy::cancel, false, {}},
  };
  for (const auto& c : cases) {
    const std::string shown = c.url.substr(0, 48) + (c.mainFrame ? "" : " (inner frame)");
    delegate->heard.clear();
    const std::size_t openedBefore = opener->opened().size();
    EXPECT_EQ(web()->navigate(c.url, c.mainFrame, true), c.policy) << shown;
    EXPECT_EQ(opener->opened().size() - openedBefore, c.opened ? 1u : 0u) << shown;
    EXPECT_EQ(delegate->heard, c.heard) << shown;
  }
}

// Only a navigation the user started goes to the system: a page that sends itself to outside
// pages again and again opens nothing and writes one console line per burst, and the pages the
// player may show still load inside whoever started them.
TEST_F(YTPlayerViewTest, OutsidePagesAScriptWentToAreRefusedWithOneLinePerBurst) {
  ASSERT_TRUE(player->load("v"));
  LogCapture log;
  const auto refusals = [&log] {
    return std::count(log.lines().begin(), log.lines().end(),
                      "YTPlayerView: refused to open a page the player's page went to without the user");
  };
  // Twenty a second for a minute, from the main frame and from inner frames.
  for (int i = 0; i < 1200; ++i) {
    EXPECT_EQ(web()->navigate("https://example.com/ad?" + std::to_string(i), i % 2 == 0), NavigationPolicy::cancel);
    loop->advance(0.05);
  }
  EXPECT_TRUE(opener->opened().empty());
  EXPECT_EQ(refusals(), 1);
  EXPECT_EQ(web()->navigate("https://www.youtube.com/embed/abc", false), NavigationPolicy::allow);
  // The user's click opens its page at once, in a burst or not.
  EXPECT_EQ(web()->navigate("https://example.com/clicked", true, true), NavigationPolicy::cancel);
  ASSERT_EQ(opener->opened().size(), 1u);
  EXPECT_EQ(opener->opened()[0].toString(), "https://example.com/clicked");
  loop->advance(4);
  web()->navigate("https://example.com/again");
  EXPECT_EQ(refusals(), 1) << "the same burst";
  loop->advance(6);
  web()->navigate("https://example.com/later");
  EXPECT_EQ(refusals(), 2) << "a new burst";
  EXPECT_EQ(opener->opened().size(), 1u);
}

TEST_F(YTPlayerViewTest, TheConfiguredApiAddressFillsThePageAndItsSiteLoadsNothingInside) {
  LogCapture log;
  YTPlayerView::setIframeApiUrl("ftp://127.0.0.1/iframe_api");
  EXPECT_TRUE(
      log.contains("YTPlayerView: the iframe API address is not an http or https URL; keeping "
                   "https://www.youtube.com/iframe_api"));
  YTPlayerView::setIframeApiUrl("https://127.0.0.1:8123/iframe_api");
  EXPECT_EQ(YTPlayerView::iframeApiUrl(), "https://127.0.0.1:8123/iframe_api");
  ASSERT_TRUE(player->load("v"));
  EXPECT_NE(web()->loads()[0].html.find(R"("https:\/\/127.0.0.1:8123\/iframe_api")"), std::string::npos);
  // Pages of the script's own site would replace the player page: they go to the system.
  const std::vector<std::pair<std::string, bool>> navigations = {
      {"https://127.0.0.1:8123/embed/v", false},
      {"https://127.0.0.1:8123/watch?v=v", true},
      {"https://127.0.0.1:8123/iframe_api", false},
  };
  for (const auto& [url, mainFrame] : navigations) {
    EXPECT_EQ(web()->navigate(url, mainFrame, true), NavigationPolicy::cancel) << url;
    ASSERT_FALSE(opener->opened().empty());
    EXPECT_EQ(opener->opened().back().toString(), url);
  }
  EXPECT_EQ(opener->opened().size(), navigations.size());
}

TEST_F(YTPlayerViewTest, TheLoadingViewCoversThePageUntilReadyOrFailure) {
  delegate->loadingView = std::make_shared<View>();
  ASSERT_TRUE(player->load("v"));
  ASSERT_EQ(player->subviews().size(), 2u);
  EXPECT_EQ(player->subviews()[0], web());
  EXPECT_EQ(player->subviews()[1], delegate->loadingView);
  EXPECT_EQ(delegate->loadingView->frame(), player->bounds());
  web()->navigate("ytplayer://onReady");
  EXPECT_EQ(delegate->loadingView->superview(), nullptr);
  web()->navigate("ytplayer://onReady");
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"ready", "ready"}));

  ASSERT_TRUE(player->load("v"));
  EXPECT_EQ(delegate->loadingView->superview(), player);
  web()->failLoad(platform::runtime::Error(platform::web::WebViewError::loadFailed, "refused"));
  EXPECT_EQ(delegate->loadingView->superview(), nullptr);

  ASSERT_TRUE(player->load("v"));
  web()->navigate("ytplayer://onYouTubeIframeAPIFailedToLoad");
  EXPECT_EQ(delegate->loadingView->superview(), nullptr);
  EXPECT_EQ(delegate->heard.size(), 2u) << "a failure tells the delegate nothing";
}

TEST_F(YTPlayerViewTest, GettersAnswerWithWhatThePageLastReported) {
  EXPECT_EQ(player->duration(), 0);
  EXPECT_EQ(player->videoUrl(), std::nullopt);
  ASSERT_TRUE(player->load("v"));
  web()->setScriptResult("player.getDuration();", ScriptResult{"212.5", std::nullopt});
  web()->setScriptResult("player.getVideoUrl();", ScriptResult{"https://www.youtube.com/watch?v=v", std::nullopt});
  web()->setScriptResult("player.getVideoEmbedCode();", ScriptResult{"<iframe></iframe>", std::nullopt});
  web()->navigate("ytplayer://onReady");
  EXPECT_EQ(player->duration(), 0) << "the answers come from later main-loop events";
  loop->runPending();
  EXPECT_EQ(player->duration(), 212.5);
  EXPECT_EQ(player->videoUrl()->toString(), "https://www.youtube.com/watch?v=v");
  EXPECT_EQ(player->videoEmbedCode(), "<iframe></iframe>");

  // A state change asks again; answers that are no number or no URL count as none.
  web()->setScriptResult("player.getDuration();", ScriptResult{"NaN", std::nullopt});
  web()->setScriptResult("player.getVideoUrl();", ScriptResult{"not a url", std::nullopt});
  web()->navigate("ytplayer://onStateChange?data=1");
  loop->runPending();
  EXPECT_EQ(player->duration(), 0);
  EXPECT_EQ(player->videoUrl(), std::nullopt);

  // Answers still on their way when a new page replaces the old one are dropped.
  web()->setScriptResult("player.getDuration();", ScriptResult{"99", std::nullopt});
  web()->navigate("ytplayer://onStateChange?data=2");
  ASSERT_TRUE(player->load("w"));
  loop->runPending();
  EXPECT_EQ(player->duration(), 0);
}

// A page that reports state changes in a flood: each reaches the delegate, but the page is asked
// for its facts one round at a time, once more after a round that reports overtook, and the
// getters end with the latest answers.
TEST_F(YTPlayerViewTest, AFloodOfStateChangesAsksThePageOneRoundAtATime) {
  ASSERT_TRUE(player->load("v"));
  const auto factScripts = [&] {
    return std::count_if(web()->scripts().begin(), web()->scripts().end(),
                         [](const std::string& script) { return script.rfind("player.get", 0) == 0; });
  };
  web()->setScriptResult("player.getDuration();", ScriptResult{"10", std::nullopt});
  for (int i = 0; i < 16000; ++i) web()->navigate("ytplayer://onStateChange?data=" + std::to_string(i % 2 + 1));
  EXPECT_EQ(delegate->heard.size(), 16000u);
  EXPECT_EQ(factScripts(), 3);
  web()->setScriptResult("player.getDuration();", ScriptResult{"20", std::nullopt});
  loop->runPending();
  EXPECT_EQ(factScripts(), 6) << "one more round for the reports that came meanwhile";
  EXPECT_EQ(player->duration(), 20);
  loop->runPending();
  EXPECT_EQ(factScripts(), 6);
  // A report after the rounds are done asks again.
  web()->navigate("ytplayer://onStateChange?data=2");
  EXPECT_EQ(factScripts(), 9);
}

TEST_F(YTPlayerViewTest, AReplacedWebViewIsLetGoAndItsNavigationsAreRefused) {
  ASSERT_TRUE(player->load("v"));
  auto first = web();
  ASSERT_TRUE(player->load("w"));
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(first->delegate(), nullptr);
  EXPECT_EQ(player->subviews().size(), 1u);
  delegate->heard.clear();
  auto stale = std::static_pointer_cast<platform::web::WebViewDelegate>(player);
  EXPECT_EQ(stale->decidePolicy(*first, {"ytplayer://onReady", true}), NavigationPolicy::cancel);
  EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(YTPlayerViewTest, WithoutADelegateEventsAreDroppedAndCommandsStillWork) {
  auto alone = std::make_shared<YTPlayerView>(Rect(0, 0, 10, 10));
  ASSERT_TRUE(alone->load("v"));
  EXPECT_EQ(alone->subviews().size(), 1u) << "no loading view";
  EXPECT_EQ(web()->backgroundColor(), std::nullopt);
  EXPECT_EQ(web()->navigate("ytplayer://onReady"), NavigationPolicy::cancel);
  alone->playVideo();
  EXPECT_EQ(web()->scripts().back(), "player.playVideo();");
  delegate->background = Color::clear();
  ASSERT_TRUE(player->load("v"));
  EXPECT_EQ(web()->backgroundColor(), Color::clear());
}

TEST_F(YTPlayerViewTest, ATemplateThatCannotBeUsedFailsTheLoadAndLeavesAnEmptyWebView) {
  otvtest::ScratchFolder resources;
  const char* previous = getenv("OTV_RESOURCES_DIR");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("OTV_RESOURCES_DIR", resources.path().c_str(), 1);
  LogCapture log;
  EXPECT_FALSE(player->load("v")) << "no template anywhere";
  EXPECT_TRUE(log.lines().empty());
  ASSERT_NE(web(), nullptr);
  EXPECT_TRUE(web()->loads().empty());

  resources.write("YTPlayerView-iframe-player.html", "<p>\xff\xfe</p>");
  EXPECT_FALSE(player->load("v"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Received error rendering template"}));

  resources.write("YTPlayerView-iframe-player.html", "<script>var p = %@;</script>");
  log.clear();
  EXPECT_FALSE(player->load("bad \xff id"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Attempted configuration of player with invalid params."}));
  EXPECT_TRUE(web()->loads().empty());
  EXPECT_EQ(web()->superview(), player);
  EXPECT_EQ(web()->delegate(), nullptr);
  if (previous != nullptr) {
    setenv("OTV_RESOURCES_DIR", saved.c_str(), 1);
  } else {
    unsetenv("OTV_RESOURCES_DIR");
  }
}

}  // namespace
}  // namespace otvtest
