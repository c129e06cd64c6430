#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Web/WebView.h"

namespace platform::web {

/// A web view for tests: it records what it was asked to load and run, answers scripts with
/// results the test set, and lets the test play the page (navigations, load outcomes, the
/// page's picture). A load drops the picture, as with a real page.
/// Script completions are posted on RunLoop::main(), as with a real page.
class FakeWebView final : public WebView {
 public:
  struct Load {
    std::string html;
    std::optional<std::string> baseUrl;
  };
  struct Navigation {
    NavigationAction action;
    NavigationPolicy policy;
  };

  explicit FakeWebView(const ui::Rect& frame = ui::Rect()) : WebView(frame) {}

  void loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

  /// Every load, oldest first.
  const std::vector<Load>& loads() const { return loads_; }
  /// Every script run, oldest first.
  const std::vector<std::string>& scripts() const { return scripts_; }
  /// The result for every later run of exactly `script`; unscripted ones give no value.
  void setScriptResult(const std::string& script, ScriptResult result);

  /// The page starts a navigation to `url` in its main frame or, with `isMainFrame` false, in an
  /// inner frame, started by a person (`isUserGesture`) or by a script: asks the delegate,
  /// records and returns its answer.
  NavigationPolicy navigate(const std::string& url, bool isMainFrame = true, bool isUserGesture = false);
  /// Every navigation played, with its decision, oldest first.
  const std::vector<Navigation>& navigations() const { return navigations_; }
  /// The current page finished loading / failed to load: tells the delegate.
  void finishLoad() { reportFinished(); }
  void failLoad(const runtime::Error& error) { reportFailed(error); }
  /// The page now looks like `picture`: it becomes the view's page picture.
  void showPicture(const ui::Image& picture) { setPagePicture(picture); }

 private:
  std::vector<Load> loads_;
  std::vector<std::string> scripts_;
  std::map<std::string, ScriptResult> results_;
  std::vector<Navigation> navigations_;
};

}  // namespace platform::web
