#include "Testing/Web/FakeWebView.h"

#include <memory>
#include <utility>

#include "Platform/Runtime/RunLoop.h"

namespace platform::web {

void FakeWebView::loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) {
  loads_.push_back(Load{html, baseUrl});
  setPagePicture(std::nullopt);
}

void FakeWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  scripts_.push_back(script);
  if (!completion) return;
  auto found = results_.find(script);
  ScriptResult result = found != results_.end() ? found->second : ScriptResult{};
  std::weak_ptr<View> alive = weak_from_this();
  runtime::RunLoop::main().post([alive, completion = std::move(completion), result = std::move(result)] {
    if (alive.lock()) completion(result);
  });
}

void FakeWebView::setScriptResult(const std::string& script, ScriptResult result) {
  results_.insert_or_assign(script, std::move(result));
}

NavigationPolicy FakeWebView::navigate(const std::string& url, bool isMainFrame, bool isUserGesture) {
  NavigationAction action{url, isMainFrame, isUserGesture};
  NavigationPolicy policy = askDelegate(action);
  navigations_.push_back(Navigation{std::move(action), policy});
  return policy;
}

}  // namespace platform::web
