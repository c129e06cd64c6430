#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "Helpers/YouTube/YTPlaybackQuality.h"
#include "Helpers/YouTube/YTPlayerViewDelegate.h"
#include "Platform/Foundation/JsonValue.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Service.h"
#include "Platform/UI/View.h"
#include "Platform/Web/WebView.h"
#include "Platform/Web/WebViewDelegate.h"

namespace otv {

/// Plays one video of the video service through its iframe player, inside a web view of its own.
///
/// A load builds the page from the library's template "YTPlayerView-iframe-player.html" and the
/// player parameters (JSON), and gives it to a new web view; commands become scripts run on the
/// page's `player`; the page reports the player's events by navigating its main frame to
/// "ytplayer://<callback>?data=<value>" addresses, one per script task, which the view turns into
/// delegate calls. Calling order: make the view (std::make_shared), set the delegate, put it in
/// a view tree, `load`, wait for `playerViewDidBecomeReady`, then send commands.
///
/// What loads inside the web view: the page itself (its own load, in the main frame), and the
/// service's embed, ad-conversion, sign-in, static-proxy and ad-syndication pages over https
/// (see YTAllowedPages.h). Callback addresses are taken from the main frame only and never load.
/// Every other http or https address, the service's other pages and the iframe API's own site
/// included, does not load: one the user started (a click on the player's links, see
/// NavigationAction::isUserGesture) is handed to the system's URL opener; one a script started
/// by itself is refused, with one console line for each burst of them ("YTPlayerView: refused to
/// open a page the player's page went to without the user", the burst ending after 5 s without
/// one). File, data, javascript and any other scheme are refused ("about:blank", the empty frame,
/// excepted). Addresses of any length are decided in time linear in their length.
///
/// Getters: `duration()`, `videoUrl()` and `videoEmbedCode()` answer at once from the last values
/// the page gave. The web engine runs scripts asynchronously, and a getter that waited for the
/// page would have to spin a nested main loop, running timers, page events and delegate calls
/// inside the caller's call; instead, after the ready callback and after every state change the
/// view asks the page for the three values and keeps the answers (one round of three questions
/// at a time: any reports that come while one is out ask once more after it). So a getter gives the value as of the page's last report (0 /
/// none before the first answer), and nothing runs meanwhile.
///
/// Commands before the first load (or after a failed one) do nothing. Main thread only.
class YTPlayerView : public platform::ui::View, public platform::web::WebViewDelegate {
 public:
  /// The template's name and type in the library's resources (then the host app's).
  static constexpr const char* kTemplateName = "YTPlayerView-iframe-player";
  static constexpr const char* kTemplateType = "html";
  /// Where the page loads the iframe API script from unless `setIframeApiUrl` said otherwise.
  static constexpr const char* kDefaultIframeApiUrl = "https://www.youtube.com/iframe_api";

  explicit YTPlayerView(const platform::ui::Rect& frame = platform::ui::Rect());
  ~YTPlayerView() override;

  /// The address of the iframe API script the pages of later loads use. None restores the
  /// default. An address that is not an absolute http or https URL is refused with a console line.
  static void setIframeApiUrl(const std::optional<std::string>& url);
  static std::string iframeApiUrl();
  /// Holds the address `setIframeApiUrl` installed; `kDefaultIframeApiUrl` by default.
  static platform::runtime::Service<const std::string>& iframeApiService();

  /// The web view showing the page; none before the first load.
  const std::shared_ptr<platform::web::WebView>& webView() const { return webView_; }
  /// Not owned; reads as none once the delegate is gone.
  std::shared_ptr<YTPlayerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<YTPlayerViewDelegate> delegate) { delegate_ = std::move(delegate); }

  /// `load(videoId, none)`.
  bool load(const std::string& videoId);
  /// Loads the player for `videoId` with the player variables `playerVars` (none: an empty
  /// object) in a new web view, replacing the previous one. True when the page was handed to the
  /// web view; false when the template is missing (no message), unreadable ("Received error
  /// rendering template") or the parameters have no JSON text ("Attempted configuration of
  /// player with invalid params."); the new, empty web view stays in place then.
  bool load(const std::string& videoId, const std::optional<platform::foundation::JsonValue>& playerVars);

  void playVideo();
  void pauseVideo();
  void stopVideo();
  /// Cues `videoId` at `startSeconds` with the suggested quality; a non-finite time counts as 0.
  void cueVideo(const std::string& videoId, float startSeconds, YTPlaybackQuality suggestedQuality);

  /// The video's length in seconds as the page last gave it; 0 when it gave none or no number.
  double duration() const;
  /// The video's address as the page last gave it; none when it gave none or no URL.
  std::optional<platform::foundation::Url> videoUrl() const;
  /// The video's embed code as the page last gave it.
  std::optional<std::string> videoEmbedCode() const;

  // WebViewDelegate.
  platform::web::NavigationPolicy decidePolicy(platform::web::WebView& webView,
                                               const platform::web::NavigationAction& action) override;
  void didFailLoad(platform::web::WebView& webView, const platform::runtime::Error& error) override;

 private:
  struct PageFacts {
    std::optional<std::string> duration;
    std::optional<std::string> videoUrl;
    std::optional<std::string> videoEmbedCode;
  };

  void notifyDelegateOfYouTubeCallbackUrl(const platform::foundation::Url& url);
  bool handleHttpNavigationToUrl(const std::string& url, bool userStarted);
  bool loadWithPlayerParams(const std::optional<platform::foundation::JsonValue>& additionalPlayerParams);
  void evaluate(const std::string& script);
  void refreshPageFacts();
  std::shared_ptr<platform::web::WebView> createNewWebView();
  void removeWebView();
  void removeInitialLoadingView();

  std::shared_ptr<platform::web::WebView> webView_;
  std::weak_ptr<YTPlayerViewDelegate> delegate_;
  std::shared_ptr<platform::ui::View> initialLoadingView_;
  std::optional<platform::foundation::Url> originUrl_;
  // The address the page was loaded under (its base URL, "about:blank" without one).
  std::string pageUrl_;
  PageFacts facts_;
  // The answers still to come of the round of questions out to the page, and whether the page
  // reported again meanwhile.
  std::size_t factsAwaited_ = 0;
  bool factsAskedAgain_ = false;
  // When a page last went to an outside page without the user: one console line per burst.
  std::optional<double> refusedOpenAt_;
};

}  // namespace otv
