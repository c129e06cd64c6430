#include "Platform/Web/UnavailableWebView.h"

#include "Platform/Web/WebViewError.h"

namespace platform::web {

void UnavailableWebView::loadHtmlString(const std::string&, const std::optional<std::string>&) {
  reportFailedLater(makeWebViewError(WebViewError::unavailable, reason_));
}

void UnavailableWebView::evaluateJavaScript(const std::string&, ScriptCompletion completion) {
  failScriptLater(std::move(completion), makeWebViewError(WebViewError::unavailable, reason_));
}

}  // namespace platform::web
