#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Runtime/Service.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"
#include "Platform/Web/ScriptResult.h"
#include "Platform/Web/WebViewDelegate.h"

namespace platform::web {

/// A view that shows one web page: it loads HTML text under a base URL, runs scripts in the
/// page asynchronously, and asks its delegate about every navigation.
///
/// Pages talk back to the owner by navigating: the page sets `window.location` to an address
/// of a scheme of the owner's own (say "myapp://event?data=1"); the delegate sees the address
/// in `decidePolicy` and cancels it, and the page stays as it is. The web engine drops a
/// plain navigation that a newer one overtakes before it is decided (always so within one
/// script task), so events sent by setting `window.location` can be lost.
///
/// Main frame: a navigation reaches the delegate with `isMainFrame` true when the view knows it
/// replaces the main frame's page: the loads the view starts itself, and the addresses the main
/// frame's own script sends with `window.mainFrameNavigate(url)`, a function every web view
/// gives the main frame (and only it) before the page's scripts run. Each address sent through
/// it reaches the delegate once, in the order sent, none lost while the page keeps to its budget,
/// and a navigation the delegate allows then takes place. The budget bounds what a page can bring
/// to the main loop: addresses past a length cap are dropped in the page, and past a number of
/// messages and bytes a second they are refused, with one console line for each flood (a backend
/// states its figures). The function returns false for an address the budget refused, which the
/// page may send again later, and true otherwise. Inner frames of other origins cannot reach it,
/// so an event address sent through it comes from the main frame (or a same-origin frame the
/// page made itself), and no script of the page can reach the host any other way.
///
/// User gestures: a navigation reaches the delegate with `isUserGesture` true only when the view
/// knows that a person's input reached it and started the navigation (a click on a link in the
/// page). Scripts the owner runs with `evaluateJavaScript` count as a person's acts in the engine,
/// which hands that on to the timers and requests they start, however long after: a backend that
/// cannot tell those apart reports none of them as gestures, and a backend that takes no input
/// (as WebKitWebView) reports no navigation as one.
///
/// Media in the page play inline and may start without a user gesture when the two settings
/// below allow it; set them before loading the page.
///
/// Drawing: while a page is shown, pictures of it (as laid out at the view's size, playing video
/// included) become the view's `pagePicture()` at a bounded rate, and the renderer draws the
/// latest one over the view's background, stretched to its bounds. Each new picture is told to
/// the delegate (`didUpdatePagePicture`), so a host can draw again.
///
/// Everything runs on the main thread; completions and delegate calls arrive from main-loop
/// events, never inside the call that caused them.
class WebView : public ui::View {
 public:
  using ScriptCompletion = std::function<void(const ScriptResult& result)>;
  using Factory = std::function<std::shared_ptr<WebView>(const ui::Rect& frame)>;

  explicit WebView(const ui::Rect& frame = ui::Rect()) : View(frame) {}

  /// A new web view, made by the installed factory. The default one makes WebKitGTK views,
  /// loading the web engine on its first call (see WebEngineModule).
  static std::shared_ptr<WebView> make(const ui::Rect& frame = ui::Rect());
  /// The factory `make()` uses.
  static runtime::Service<Factory>& service();

  /// Replaces the page with `html`; relative addresses in it, and the page's origin, come from
  /// `baseUrl` (none: "about:blank"). The outcome reaches the delegate.
  virtual void loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) = 0;
  /// Runs `script` in the current page's main frame and hands its outcome to `completion`
  /// (which may be empty). A completion still pending when the view goes away is not called.
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;

  /// The delegate is not owned; a gone delegate allows every navigation.
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

  /// Media play inside the page rather than full screen. On by default.
  bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
  virtual void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
  /// Media may start only after a user gesture. On by default.
  bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
  virtual void setMediaPlaybackRequiresUserAction(bool required) { mediaPlaybackRequiresUserAction_ = required; }

  /// The latest picture of the page, in pixels of the view's size; none before the first one and
  /// after a new load until the new page gives one.
  const std::optional<ui::Image>& pagePicture() const { return pagePicture_; }

 protected:
  /// The delegate's answer for `action`; allow when there is no delegate.
  NavigationPolicy askDelegate(const NavigationAction& action);
  void reportFinished();
  void reportFailed(const runtime::Error& error);
  /// Reports `error` as a failed load from a main-loop event, unless the view is gone by then.
  void reportFailedLater(runtime::Error error);
  /// Hands `error` to `completion` (which may be empty) from a main-loop event, unless the view
  /// is gone by then.
  void failScriptLater(ScriptCompletion completion, runtime::Error error);
  /// Makes `picture` the page's picture (none: the view shows only its background) and tells
  /// the delegate of a new one.
  void setPagePicture(std::optional<ui::Image> picture);

 private:
  std::weak_ptr<WebViewDelegate> delegate_;
  std::optional<ui::Image> pagePicture_;
  bool allowsInlineMediaPlayback_ = true;
  bool mediaPlaybackRequiresUserAction_ = true;
};

}  // namespace platform::web
