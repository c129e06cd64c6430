#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Testing/Web/FakeWebView.h"
#include "Platform/Web/WebKitWebView.h"
#include "Platform/Web/WebViewError.h"

namespace otvtest {

namespace {

using platform::runtime::Error;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::web::FakeWebView;
using platform::web::NavigationAction;
using platform::web::NavigationPolicy;
using platform::web::ScriptResult;
using platform::web::WebKitWebView;
using platform::web::WebView;
using platform::web::WebViewDelegate;
using platform::web::WebViewError;

// Cancels the addresses of its own scheme and records everything it hears.
class SchemeDelegate : public WebViewDelegate {
 public:
  NavigationPolicy decidePolicy(WebView&, const NavigationAction& action) override {
    heard.push_back(std::string(action.isMainFrame ? "decide " : "decide inner ") + action.url);
    return action.url.rfind("ytplayer:", 0) == 0 ? NavigationPolicy::cancel : NavigationPolicy::allow;
  }
  void didFinishLoad(WebView&) override { heard.push_back("finished"); }
  void didUpdatePagePicture(WebView&) override { heard.push_back("picture"); }
  void didFailLoad(WebView&, const Error& error) override { heard.push_back("failed " + error.description()); }

  std::vector<std::string> heard;
};

class FakeWebViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> scope{RunLoop::service(), loop};
  std::shared_ptr<FakeWebView> web = std::make_shared<FakeWebView>();
  std::shared_ptr<SchemeDelegate> delegate = std::make_shared<SchemeDelegate>();
};

TEST_F(FakeWebViewTest, NavigationsAskTheDelegateAndRecordItsAnswer) {
  web->setDelegate(delegate);
  struct Case {
    std::string url;
    bool mainFrame;
    NavigationPolicy expected;
    std::string heard;
  };
  const std::vector<Case> cases = {
      {"about:blank", true, NavigationPolicy::allow, "decide about:blank"},
      {"ytplayer://onReady", true, NavigationPolicy::cancel, "decide ytplayer://onReady"},
      {"ytplayer://onStateChange?data=1", false, NavigationPolicy::cancel,
       "decide inner ytplayer://onStateChange?data=1"},
      {"https://127.0.0.1/embed/x", false, NavigationPolicy::allow, "decide inner https://127.0.0.1/embed/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(web->navigate(c.url, c.mainFrame), c.expected) << c.url;
  ASSERT_EQ(web->navigations().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(web->navigations()[i].action.url, cases[i].url);
    EXPECT_EQ(web->navigations()[i].action.isMainFrame, cases[i].mainFrame);
    EXPECT_EQ(web->navigations()[i].policy, cases[i].expected);
    EXPECT_EQ(delegate->heard[i], cases[i].heard);
  }
}

TEST_F(FakeWebViewTest, WithoutALiveDelegateEveryNavigationIsAllowed) {
  EXPECT_EQ(web->navigate("ytplayer://onReady"), NavigationPolicy::allow);
  web->setDelegate(delegate);
  delegate.reset();
  EXPECT_EQ(web->navigate("ytplayer://onReady"), NavigationPolicy::allow);
  web->finishLoad();
  web->failLoad(Error(WebViewError::loadFailed, "gone"));
}

TEST_F(FakeWebViewTest, RecordsLoadsAndReportsLoadOutcomes) {
  web->setDelegate(delegate);
  web->loadHtmlString("<p>one</p>", std::string("http://127.0.0.1:8080/"));
  web->loadHtmlString("<p>two</p>", std::nullopt);
  ASSERT_EQ(web->loads().size(), 2u);
  EXPECT_EQ(web->loads()[0].html, "<p>one</p>");
  EXPECT_EQ(web->loads()[0].baseUrl, "http://127.0.0.1:8080/");
  EXPECT_EQ(web->loads()[1].baseUrl, std::nullopt);
  web->finishLoad();
  web->failLoad(Error(WebViewError::loadFailed, "no route"));
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"finished", "failed no route"}));
}

TEST_F(FakeWebViewTest, APictureGivenToThePageIsShownUntilTheNextLoad) {
  web->setDelegate(delegate);
  EXPECT_FALSE(web->pagePicture().has_value());
  auto picture = platform::ui::Image::verticalGradient(4, 2, std::vector<double>{0.0},
                                                       std::vector<platform::ui::Rgba>{{1, 0, 0, 1}});
  ASSERT_TRUE(picture.has_value());
  web->showPicture(*picture);
  EXPECT_EQ(web->pagePicture(), picture);
  web->loadHtmlString("<p>next</p>", std::nullopt);
  EXPECT_FALSE(web->pagePicture().has_value());
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"picture"})) << "dropping the picture is not news";
}

TEST_F(FakeWebViewTest, ScriptsCompleteLaterWithTheirScriptedResults) {
  web->setScriptResult("player.getDuration();", ScriptResult{"12.5", std::nullopt});
  web->setScriptResult("boom();", ScriptResult{std::nullopt, Error(WebViewError::scriptFailed, "ReferenceError")});
  std::vector<std::string> outcomes;
  auto record = [&outcomes](const ScriptResult& result) {
    outcomes.push_back(result.failed() ? "error " + result.error->description() : result.value.value_or("none"));
  };
  web->evaluateJavaScript("player.getDuration();", record);
  web->evaluateJavaScript("boom();", record);
  web->evaluateJavaScript("player.playVideo();", record);
  web->evaluateJavaScript("player.pauseVideo();", nullptr);
  EXPECT_TRUE(outcomes.empty()) << "completions never run inside the call";
  loop->runPending();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"12.5", "error ReferenceError", "none"}));
  EXPECT_EQ(web->scripts(), (std::vector<std::string>{"player.getDuration();", "boom();", "player.playVideo();",
                                                      "player.pauseVideo();"}));
}

TEST_F(FakeWebViewTest, CompletionsOfAViewThatWentAwayAreDropped) {
  bool called = false;
  web->evaluateJavaScript("1", [&called](const ScriptResult&) { called = true; });
  web.reset();
  loop->runPending();
  EXPECT_FALSE(called);
}

TEST_F(FakeWebViewTest, MediaSettingsDefaultToInlineWithGestureAndCanBeChanged) {
  EXPECT_TRUE(web->allowsInlineMediaPlayback());
  EXPECT_TRUE(web->mediaPlaybackRequiresUserAction());
  web->setMediaPlaybackRequiresUserAction(false);
  web->setAllowsInlineMediaPlayback(false);
  EXPECT_FALSE(web->mediaPlaybackRequiresUserAction());
  EXPECT_FALSE(web->allowsInlineMediaPlayback());
}

TEST_F(FakeWebViewTest, MakeUsesTheInstalledFactory) {
  std::shared_ptr<WebView> made;
  {
    platform::runtime::ScopedService installed{
        WebView::service(), std::make_shared<WebView::Factory>([](const platform::ui::Rect& frame) {
          return std::make_shared<FakeWebView>(frame);
        })};
    made = WebView::make(platform::ui::Rect(0, 0, 320, 180));
  }
  ASSERT_NE(std::dynamic_pointer_cast<FakeWebView>(made), nullptr);
  EXPECT_EQ(made->frame().size.width, 320);
}

// Without any display the real web view cannot start; it must say so through the usual
// channels instead of failing hard.
TEST_F(FakeWebViewTest, TheRealWebViewWithoutADisplayReportsItselfUnavailable) {
  g_unsetenv("DISPLAY");
  g_unsetenv("WAYLAND_DISPLAY");
  auto real = std::make_shared<WebKitWebView>(platform::ui::Rect(0, 0, 320, 180));
  EXPECT_FALSE(real->isAvailable());
  real->setDelegate(delegate);
  real->setMediaPlaybackRequiresUserAction(false);
  real->loadHtmlString("<p>page</p>", std::nullopt);
  std::optional<ScriptResult> outcome;
  real->evaluateJavaScript("1", [&outcome](const ScriptResult& result) { outcome = result; });
  EXPECT_TRUE(delegate->heard.empty());
  loop->runPending();
  ASSERT_EQ(delegate->heard.size(), 1u);
  EXPECT_EQ(delegate->heard[0].rfind("failed ", 0), 0u) << delegate->heard[0];
  ASSERT_TRUE(outcome.has_value() && outcome->failed());
  EXPECT_EQ(outcome->error->as<WebViewError>(), WebViewError::unavailable);
}

// A page under an address other than about:blank or http(s) would get that origin's rights (a
// file: page reads local files): such a load is refused with one console line, before the view
// even looks for its engine, and reaches the delegate as a failed load.
TEST_F(FakeWebViewTest, ThePageAddressOfTheRealWebViewMustBeHttpOrHttps) {
  g_unsetenv("DISPLAY");
  g_unsetenv("WAYLAND_DISPLAY");
  struct Case {
    std::optional<std::string> baseUrl;
    std::string reason;  // empty: not refused
  };
  const std::vector<Case> cases = {
      {"file:///etc/", "not http or https"},
      {"data:text/html,x", "not http or https"},
      {"myapp://page?token=secret", "not http or https"},
      {"http:///no-host", "no host"},
      {"not a url", "not a URL"},
      {"/relative/page", "not absolute"},
      {std::nullopt, ""},
      {"about:blank", ""},
      {"HTTPS://www.example.com/page", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseUrl.value_or("(none)"));
    auto real = std::make_shared<WebKitWebView>(platform::ui::Rect(0, 0, 320, 180));
    auto heard = std::make_shared<SchemeDelegate>();
    real->setDelegate(heard);
    platform::runtime::LogCapture log;
    real->loadHtmlString("<p>page</p>", c.baseUrl);
    loop->runPending();
    ASSERT_EQ(heard->heard.size(), 1u);
    if (c.reason.empty()) {
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(heard->heard[0].rfind("failed The web view cannot run", 0), 0u) << heard->heard[0];
      continue;
    }
    const std::string line = "refused to load a page under an address: " + c.reason;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WebKitWebView: " + line});
    EXPECT_EQ(heard->heard[0], "failed " + line);
  }
}

}  // namespace

}  // namespace otvtest
