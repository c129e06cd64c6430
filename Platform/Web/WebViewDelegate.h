#pragma once

#include <string>

#include "Platform/Runtime/Error.h"
#include "Platform/Web/NavigationAction.h"
#include "Platform/Web/NavigationPolicy.h"

namespace platform::web {

class WebView;

/// What a web view asks and tells its owner. Called on the main thread, from main-loop events
/// (never inside a call the owner made on the web view).
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;

  /// Asked once for every navigation the page or a load starts, in any frame (the page's own
  /// location changes, link and form navigations, iframe loads), before anything is fetched.
  /// The web view may be released from inside this call.
  virtual NavigationPolicy decidePolicy(WebView& webView, const NavigationAction& action) = 0;
  /// The main frame's page finished loading.
  virtual void didFinishLoad(WebView& webView) { (void)webView; }
  /// The main frame's page could not be loaded (a navigation the delegate cancelled is not a
  /// failure and is not reported).
  virtual void didFailLoad(WebView& webView, const runtime::Error& error) {
    (void)webView;
    (void)error;
  }
  /// The page's picture changed (WebView::pagePicture).
  virtual void didUpdatePagePicture(WebView& webView) { (void)webView; }
};

}  // namespace platform::web
