#pragma once

#include <filesystem>
#include <memory>

#include "Platform/UI/View.h"
#include "Platform/Web/WebView.h"

namespace platform::web {

/// Where the default factory's web views come from. The web engine (the WebKitGTK view, with
/// WebKitGTK, GTK and the hundred-odd libraries they pull in) is a module of its own,
/// "libotvplatform-webkit.so" beside this library, so that a process loads it when it makes its
/// first web view and a process that never shows a web page never loads it.
///
/// A module that cannot be loaded (missing, not a library, no entry point) costs one console line,
/// "WebView: cannot load the web engine: <reason>", and no crash: the views made then report every
/// load and script as `WebViewError::unavailable`, like a view whose engine cannot start. A loaded
/// module stays for the life of the process. Main thread only.
class WebEngineModule {
 public:
  /// The module's entry point, exported under the name `kEntryPoint`: makes a web view of `frame`
  /// in `made`.
  using MakeView = void (*)(const ui::Rect& frame, std::shared_ptr<WebView>& made);
  static constexpr const char* kEntryPoint = "otvMakeWebEngineView";

  /// Loads the module at `path` now.
  explicit WebEngineModule(const std::filesystem::path& path);
  WebEngineModule(const WebEngineModule&) = delete;
  WebEngineModule& operator=(const WebEngineModule&) = delete;

  /// The module beside this library, loaded on the first call.
  static const WebEngineModule& shared();

  /// Whether the module was loaded and has its entry point.
  bool isLoaded() const { return make_ != nullptr; }
  /// A new web view of `frame` from the module, or an `UnavailableWebView` when it is not loaded.
  std::shared_ptr<WebView> makeView(const ui::Rect& frame) const;

 private:
  MakeView make_ = nullptr;
};

}  // namespace platform::web
