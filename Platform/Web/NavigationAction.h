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
  /// True only when the web view knows that a person's input reached it and started the
  /// navigation (a click on a link, say); false for navigations a page's script started by itself,
  /// for those that may descend from a script the owner ran in the page, however long before (see
  /// WebView), and for those a backend cannot tell. A view that takes no input never sets it.
  bool isUserGesture = false;
};

}  // namespace platform::web
