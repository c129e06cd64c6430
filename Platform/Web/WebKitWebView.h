#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Web/WebView.h"

namespace platform::web {

/// The web view backed by WebKitGTK: the page lives in a WebKit view inside a normal,
/// undecorated GTK window that is mapped but kept far off-screen (WebKit never starts the media
/// of a page whose view is not in a mapped window), driven by the default GLib main context (the
/// main run loop must be a GLibRunLoop on that context). GTK is initialised once per process, on
/// the first web view; when that fails (no display), the view stays empty: loads report
/// `WebViewError::unavailable` to the delegate and scripts complete with that error.
///
/// Every navigation request of every frame goes to the delegate's `decidePolicy`; new-window
/// requests too, but this view never opens a window (an allowed one goes nowhere). WebKitGTK
/// does not say which frame a navigation belongs to, so `isMainFrame` is true exactly for the
/// navigation of a load this view started and for the addresses sent with
/// `window.mainFrameNavigate`. That function does not navigate: it hands the address to a script
/// message channel that lives in a script world of its own (MainFrameChannel), which no script of
/// the page or its frames can reach; the channel's script there posts it with a mark of this view
/// (messages keep their order and are never merged). The delegate decides each address as the
/// main frame's; an allowed one is then loaded like the view's own loads, and its navigation is
/// decided again. Messages without the mark are dropped.
///
/// Bounds (MainFrameChannel): the channel's script drops, in the page, an address longer than
/// 256 KiB (with the mark; counted in UTF-16 units), and refuses what goes past the page's
/// budget: 64 messages at once and 32 a second, 512 KiB at once and 256 KiB a second. As nothing
/// but that script can post on the channel, nothing past those bounds is copied into this
/// process. The host holds the marked messages to twice those bursts all the same (a text's
/// length is read before it is copied). One console line tells of each flood, from the page's
/// side or the host's, until it has been quiet for 5 s ("WebKitWebView: the page sends more than
/// 32 messages or 256 KiB a second; what it sends past that is dropped until it slows down").
///
/// User gestures: no navigation is the user's (`isUserGesture` is always false). The view takes
/// no input: its window is off every screen and nothing forwards events to it. WebKit's own
/// gesture flag cannot stand in: WebKit runs the scripts of `evaluateJavaScript` as a person's
/// acts and hands that on to the timers, fetches and requests they start, for as long as those
/// run, so a page could navigate "with a gesture" from inside any of them at any later time.
///
/// A page loads only under "about:blank" (also when no base address is given) or an http or
/// https address with a host; any other base address is refused with one console line
/// ("WebKitWebView: refused to load a page under an address: ...", without the address) and
/// reaches the delegate as a failed load (`WebViewError::loadFailed`).
///
/// Autoplay: the page's website policy always allows media to start by themselves, sound
/// included; `setMediaPlaybackRequiresUserAction(false)` lifts the gesture rule as well. Media
/// always play inline in this engine, so `setAllowsInlineMediaPlayback` only records the value.
///
/// Page pictures: from the commit of a page on, snapshots of what the page shows are taken one
/// at a time, each as soon as the previous one is done but no sooner than 1/30 s after the
/// previous one started, while the view is not hidden. The engine draws them in its own process;
/// the main loop only wraps each finished picture (no copy). A picture of a page replaced since
/// is dropped.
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
