#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Web/WebView.h"

namespace platform::web {

/// The web view backed by WebKitGTK: the page lives in a WebKit view inside an offscreen GTK
/// window, driven by the default GLib main context (the main run loop must be a GLibRunLoop on
/// that context). GTK is initialised once per process, on the first web view; when that fails
/// (no display), the view stays empty: loads report `WebViewError::unavailable` to the
/// delegate and scripts complete with that error.
///
/// Every navigation request of every frame goes to the delegate's `decidePolicy`; new-window
/// requests too, but this view never opens a window (an allowed one goes nowhere). Media always
/// play inline in this engine, so `setAllowsInlineMediaPlayback` only records the value.
class WebKitWebView final : public WebView {
 public:
  explicit WebKitWebView(const ui::Rect& frame = ui::Rect());
  ~WebKitWebView() override;

  /// Whether the web engine runs (GTK could be initialised).
  bool isAvailable() const;

  void loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void setMediaPlaybackRequiresUserAction(bool required) override;
  void layoutSubviews() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::web
