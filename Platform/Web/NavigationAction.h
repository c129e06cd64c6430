#pragma once

#include <string>

namespace platform::web {

/// One navigation a web view is about to start, as its delegate sees it.
struct NavigationAction {
  /// The request's full address.
  std::string url;
  /// True only when the web view knows that the navigation replaces the page of its main frame
  /// (see WebView for which navigations a backend can vouch for); false for navigations of inner
  /// frames and for those whose frame the backend cannot tell.
  bool isMainFrame = false;
};

}  // namespace platform::web
