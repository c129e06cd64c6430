#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Web/WebEngineModule.h"
#include "Platform/Web/WebViewError.h"
#include "support/LoadedLibraries.h"
#include "support/ScratchFolder.h"

namespace otvtest {

namespace {

using platform::runtime::Error;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::web::NavigationAction;
using platform::web::NavigationPolicy;
using platform::web::ScriptResult;
using platform::web::WebEngineModule;
using platform::web::WebView;
using platform::web::WebViewDelegate;
using platform::web::WebViewError;

class FailureDelegate : public WebViewDelegate {
 public:
  NavigationPolicy decidePolicy(WebView&, const NavigationAction&) override { return NavigationPolicy::allow; }
  void didFailLoad(WebView&, const Error& error) override { failures.push_back(error); }
  std::vector<Error> failures;
};

class WebEngineModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display the engine never starts its processes; loading it is what is tested.
    g_unsetenv("DISPLAY");
    g_unsetenv("WAYLAND_DISPLAY");
  }
};

// A process that links the SDK loads neither WebKitGTK nor GTK until it makes a web view; the
// default factory then loads the module from beside otvplatform, without a word on the console.
TEST_F(WebEngineModuleTest, TheWebEngineIsLoadedWithTheFirstWebViewOnly) {
  EXPECT_FALSE(isLibraryLoaded("libwebkit2gtk-4.1.so"));
  EXPECT_FALSE(isLibraryLoaded("libgtk-3.so"));
  EXPECT_FALSE(isLibraryLoaded("libotvplatform-webkit.so"));

  LogCapture log;
  const auto view = WebView::make(platform::ui::Rect(0, 0, 320, 180));
  ASSERT_NE(view, nullptr);
  const WebView& made = *view;
  const std::string type = typeid(made).name();
  EXPECT_NE(type.find("WebKitWebView"), std::string::npos) << type;
  EXPECT_EQ(view->frame().size.width, 320);
  EXPECT_TRUE(WebEngineModule::shared().isLoaded());
  EXPECT_TRUE(isLibraryLoaded("libotvplatform-webkit.so"));
  EXPECT_TRUE(isLibraryLoaded("libwebkit2gtk-4.1.so"));
  EXPECT_TRUE(log.lines().empty());
}

// A module that is missing, is no library, or lacks the entry point costs one console line; its
// views report every load and script as unavailable, from the main loop, and nothing crashes.
TEST_F(WebEngineModuleTest, AModuleThatCannotBeLoadedGivesUnavailableViewsAndOneConsoleLine) {
  ScratchFolder scratch;
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", scratch.file("libotvplatform-webkit.so").string()},
      {"not a library", scratch.write("libnot-a-library.so", "#!/bin/sh\necho not a library\n").string()},
      {"no entry point", OTV_PLATFORM_LIBRARY},
  };
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> onLoop{RunLoop::service(), loop};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    WebEngineModule module(c.path);
    EXPECT_FALSE(module.isLoaded());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("WebView: cannot load the web engine: ", 0), 0u) << log.lines()[0];

    const auto view = module.makeView(platform::ui::Rect(0, 0, 320, 180));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame().size.height, 180);
    auto delegate = std::make_shared<FailureDelegate>();
    view->setDelegate(delegate);
    view->loadHtmlString("<p>page</p>", std::nullopt);
    std::optional<ScriptResult> outcome;
    view->evaluateJavaScript("1", [&outcome](const ScriptResult& result) { outcome = result; });
    view->evaluateJavaScript("2", nullptr);
    EXPECT_TRUE(delegate->failures.empty());
    EXPECT_FALSE(outcome.has_value());
    loop->runPending();
    ASSERT_EQ(delegate->failures.size(), 1u);
    EXPECT_EQ(delegate->failures[0].as<WebViewError>(), WebViewError::unavailable);
    EXPECT_EQ(delegate->failures[0].description(), "The web view cannot run: its web engine could not be loaded");
    ASSERT_TRUE(outcome.has_value() && outcome->failed());
    EXPECT_EQ(outcome->error->as<WebViewError>(), WebViewError::unavailable);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

}  // namespace

}  // namespace otvtest
