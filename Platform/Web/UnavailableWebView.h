#pragma once

#include <optional>
#include <string>

#include "Platform/Web/WebView.h"

namespace platform::web {

/// A web view without a web engine: every load reaches the delegate as a failure with
/// `WebViewError::unavailable` and `reason` as its description, and every script completes with
/// that error, each from a main-loop event. The default factory makes it when the web engine
/// cannot be loaded.
class UnavailableWebView final : public WebView {
 public:
  UnavailableWebView(const ui::Rect& frame, std::string reason) : WebView(frame), reason_(std::move(reason)) {}

  void loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;

 private:
  std::string reason_;
};

}  // namespace platform::web
