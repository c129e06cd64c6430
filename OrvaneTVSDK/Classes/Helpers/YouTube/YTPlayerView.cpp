#include "Helpers/YouTube/YTPlayerView.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "Helpers/YouTube/YTAllowedPages.h"
#include "Helpers/YouTube/YTPageText.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Foundation/UrlOpener.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/RunLoop.h"

namespace otv {

using platform::foundation::JsonAccess;
using platform::foundation::JsonValue;
using platform::foundation::Url;
using platform::runtime::Log;
using platform::web::NavigationAction;
using platform::web::NavigationPolicy;
using platform::web::WebView;

namespace {

// The names of the page's callbacks, the hosts of its "ytplayer" addresses.
enum class YTPlayerCallback {
  onReady,
  onStateChange,
  onPlaybackQualityChange,
  onError,
  onPlayTime,
  onYouTubeIframeAPIReady,
  onYouTubeIframeAPIFailedToLoad,
};

std::optional<YTPlayerCallback> callbackNamed(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, YTPlayerCallback>, 7> kCallbacks = {{
      {"onReady", YTPlayerCallback::onReady},
      {"onStateChange", YTPlayerCallback::onStateChange},
      {"onPlaybackQualityChange", YTPlayerCallback::onPlaybackQualityChange},
      {"onError", YTPlayerCallback::onError},
      {"onPlayTime", YTPlayerCallback::onPlayTime},
      {"onYouTubeIframeAPIReady", YTPlayerCallback::onYouTubeIframeAPIReady},
      {"onYouTubeIframeAPIFailedToLoad", YTPlayerCallback::onYouTubeIframeAPIFailedToLoad},
  }};
  for (const auto& [text, callback] : kCallbacks) {
    if (text == name) return callback;
  }
  return std::nullopt;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// How long a burst of refused outside pages must stay quiet to end.
constexpr double kRefusedOpenQuietSeconds = 5;

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The text between the first "=" of the query and the next "=" (or its end).
std::optional<std::string> callbackData(const Url& url) {
  if (!url.query()) return std::nullopt;
  const std::string& query = *url.query();
  const auto first = query.find('=');
  if (first == std::string::npos) return std::nullopt;
  const auto next = query.find('=', first + 1);
  return query.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

// A decimal number that is the whole text and finite.
template <class Number>
std::optional<Number> decimal(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  Number value{};
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Shortest decimal text with at least one digit after the point (0 gives "0.0").
std::string secondsText(float seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::optional<std::filesystem::path> templatePath() {
  using platform::foundation::ResourceBundle;
  if (auto path = ResourceBundle::library().pathForResource(YTPlayerView::kTemplateName, YTPlayerView::kTemplateType)) {
    return path;
  }
  return ResourceBundle::host().pathForResource(YTPlayerView::kTemplateName, YTPlayerView::kTemplateType);
}

}  // namespace

YTPlayerView::YTPlayerView(const platform::ui::Rect& frame) : View(frame) {}

YTPlayerView::~YTPlayerView() {
  if (webView_) webView_->setDelegate({});
}

void YTPlayerView::setIframeApiUrl(const std::optional<std::string>& url) {
  if (url) {
    auto parsed = Url::parse(*url);
    if (!parsed || !parsed->scheme() || !isWebScheme(lowercase(*parsed->scheme())) || !parsed->host() ||
        parsed->host()->empty()) {
      Log::line("YTPlayerView: the iframe API address is not an http or https URL; keeping " + iframeApiUrl());
      return;
    }
  }
  iframeApiService().install(url ? std::make_shared<const std::string>(*url) : nullptr);
}

std::string YTPlayerView::iframeApiUrl() { return *iframeApiService().shared(); }

platform::runtime::Service<const std::string>& YTPlayerView::iframeApiService() {
  static platform::runtime::NeverDestroyed<platform::runtime::Service<const std::string>> address(
      [] { return std::make_shared<const std::string>(kDefaultIframeApiUrl); });
  return *address;
}

bool YTPlayerView::load(const std::string& videoId) { return load(videoId, std::nullopt); }

bool YTPlayerView::load(const std::string& videoId, const std::optional<JsonValue>& playerVars) {
  platform::foundation::Json params = platform::foundation::Json::object();
  params["videoId"] = videoId;
  params["playerVars"] = playerVars ? JsonAccess::json(*playerVars) : platform::foundation::Json::object();
  return loadWithPlayerParams(JsonAccess::value(std::move(params)));
}

bool YTPlayerView::loadWithPlayerParams(const std::optional<JsonValue>& additionalPlayerParams) {
  platform::foundation::Json params = platform::foundation::Json::object();
  if (additionalPlayerParams && JsonAccess::json(*additionalPlayerParams).is_object()) {
    params = JsonAccess::json(*additionalPlayerParams);
  }
  if (!params.contains("width")) params["width"] = "100%";
  if (!params.contains("height")) params["height"] = "100%";
  params["events"] = {{"onReady", "onReady"},
                      {"onStateChange", "onStateChange"},
                      {"onPlaybackQualityChange", "onPlaybackQualityChange"},
                      {"onError", "onPlayerError"}};
  auto playerVars = params.find("playerVars");
  if (playerVars != params.end() && playerVars->is_object()) {
    auto origin = playerVars->find("origin");
    originUrl_ = Url::parse(origin != playerVars->end() && origin->is_string() ? origin->get<std::string>()
                                                                               : std::string("about:blank"));
  } else {
    params["playerVars"] = platform::foundation::Json::object();
  }

  removeWebView();
  webView_ = createNewWebView();
  addSubview(webView_);

  auto path = templatePath();
  if (!path) return false;
  auto text = platform::foundation::readWholeFile(*path);
  if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
    Log::line("Received error rendering template");
    return false;
  }
  std::string paramsText;
  try {
    paramsText = params.dump(2);
  } catch (const platform::foundation::Json::exception&) {
    Log::line("Attempted configuration of player with invalid params.");
    return false;
  }
  const std::string page = fillPageTemplate(*text, scriptSafeJson(paramsText), scriptStringLiteral(iframeApiUrl()));

  webView_->setDelegate(std::static_pointer_cast<YTPlayerView>(shared_from_this()));
  webView_->setAllowsInlineMediaPlayback(true);
  webView_->setMediaPlaybackRequiresUserAction(false);
  pageUrl_ = originUrl_ ? originUrl_->toString() : std::string("about:blank");
  webView_->loadHtmlString(page, originUrl_ ? std::optional<std::string>(pageUrl_) : std::nullopt);

  if (auto delegate = delegate_.lock()) {
    if (auto loading = delegate->playerViewPreferredInitialLoading(*this)) {
      loading->setFrame(bounds());
      loading->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                   platform::ui::AutoresizingMask::flexibleHeight);
      addSubview(loading);
      initialLoadingView_ = std::move(loading);
    }
  }
  return true;
}

void YTPlayerView::playVideo() { evaluate("player.playVideo();"); }
void YTPlayerView::pauseVideo() { evaluate("player.pauseVideo();"); }
void YTPlayerView::stopVideo() { evaluate("player.stopVideo();"); }

void YTPlayerView::cueVideo(const std::string& videoId, float startSeconds, YTPlaybackQuality suggestedQuality) {
  evaluate("player.cueVideoById(" + scriptStringLiteral(videoId) + ", " + secondsText(startSeconds) + ", " +
           scriptStringLiteral(std::string(rawValue(suggestedQuality))) + ");");
}

double YTPlayerView::duration() const { return decimal<double>(facts_.duration).value_or(0); }

std::optional<Url> YTPlayerView::videoUrl() const {
  return facts_.videoUrl ? Url::parse(*facts_.videoUrl) : std::nullopt;
}

std::optional<std::string> YTPlayerView::videoEmbedCode() const { return facts_.videoEmbedCode; }

NavigationPolicy YTPlayerView::decidePolicy(WebView& webView, const NavigationAction& action) {
  if (&webView != webView_.get()) return NavigationPolicy::cancel;
  if (action.isMainFrame && action.url == pageUrl_) return NavigationPolicy::allow;
  auto url = Url::parse(action.url);
  const std::string scheme = url && url->scheme() ? *url->scheme() : std::string();
  if (scheme == "ytplayer") {
    if (action.isMainFrame) notifyDelegateOfYouTubeCallbackUrl(*url);
    return NavigationPolicy::cancel;
  }
  if (action.url == "about:blank") return NavigationPolicy::allow;
  if (isWebScheme(lowercase(scheme))) {
    return handleHttpNavigationToUrl(action.url, action.isUserGesture) ? NavigationPolicy::allow
                                                                       : NavigationPolicy::cancel;
  }
  return NavigationPolicy::cancel;
}

void YTPlayerView::didFailLoad(WebView& webView, const platform::runtime::Error&) {
  if (&webView == webView_.get()) removeInitialLoadingView();
}

void YTPlayerView::notifyDelegateOfYouTubeCallbackUrl(const Url& url) {
  if (!url.host() || url.host()->empty()) return;
  auto callback = callbackNamed(*url.host());
  if (!callback) return;
  const std::optional<std::string> data = callbackData(url);
  // The delegate may let this view go from inside its call.
  std::shared_ptr<View> keepAlive = shared_from_this();
  auto delegate = delegate_.lock();
  switch (*callback) {
    case YTPlayerCallback::onReady:
      removeInitialLoadingView();
      refreshPageFacts();
      if (delegate) delegate->playerViewDidBecomeReady(*this);
      break;
    case YTPlayerCallback::onStateChange:
      refreshPageFacts();
      if (delegate) delegate->playerView(*this, YTPlayerStateGetValue(data));
      break;
    case YTPlayerCallback::onPlaybackQualityChange:
      if (delegate) delegate->playerView(*this, YTPlaybackQualityGetValue(data));
      break;
    case YTPlayerCallback::onError:
      if (delegate) delegate->playerView(*this, YTPlayerErrorGetValue(data));
      break;
    case YTPlayerCallback::onPlayTime:
      if (delegate) delegate->playerView(*this, decimal<float>(data).value_or(0.0f));
      break;
    case YTPlayerCallback::onYouTubeIframeAPIFailedToLoad:
      removeInitialLoadingView();
      break;
    case YTPlayerCallback::onYouTubeIframeAPIReady:
      break;
  }
}

bool YTPlayerView::handleHttpNavigationToUrl(const std::string& url, bool userStarted) {
  if (isAllowedPlayerPage(url)) return true;
  // Any other page, the service's own included, would replace the player page or sit in its
  // frames: the system opens it instead, when the user asked for it. A page's script could
  // otherwise open the browser again and again.
  if (userStarted) {
    if (auto parsed = Url::parse(url)) platform::foundation::UrlOpener::shared().open(*parsed);
    return false;
  }
  const double now = platform::runtime::RunLoop::main().now();
  if (!refusedOpenAt_ || now - *refusedOpenAt_ >= kRefusedOpenQuietSeconds) {
    Log::line("YTPlayerView: refused to open a page the player's page went to without the user");
  }
  refusedOpenAt_ = now;
  return false;
}

void YTPlayerView::evaluate(const std::string& script) {
  if (webView_) webView_->evaluateJavaScript(script, nullptr);
}

void YTPlayerView::refreshPageFacts() {
  if (!webView_) return;
  // One round of questions at a time: reports that come while one is out ask once more after it.
  if (factsAwaited_ > 0) {
    factsAskedAgain_ = true;
    return;
  }
  using Field = std::optional<std::string> PageFacts::*;
  const std::pair<const char*, Field> queries[] = {
      {"player.getDuration();", &PageFacts::duration},
      {"player.getVideoUrl();", &PageFacts::videoUrl},
      {"player.getVideoEmbedCode();", &PageFacts::videoEmbedCode},
  };
  factsAwaited_ = std::size(queries);
  std::weak_ptr<View> weakSelf = weak_from_this();
  std::weak_ptr<WebView> asked = webView_;
  for (const auto& [script, field] : queries) {
    webView_->evaluateJavaScript(script, [this, weakSelf, asked, field = field](const platform::web::ScriptResult& result) {
      // An answer from a page this view has replaced since is dropped.
      if (!weakSelf.lock() || asked.lock() != webView_) return;
      facts_.*field = result.failed() ? std::nullopt : result.value;
      if (--factsAwaited_ > 0 || !factsAskedAgain_) return;
      factsAskedAgain_ = false;
      refreshPageFacts();
    });
  }
}

std::shared_ptr<WebView> YTPlayerView::createNewWebView() {
  auto webView = WebView::make(bounds());
  webView->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                               platform::ui::AutoresizingMask::flexibleHeight);
  if (auto delegate = delegate_.lock()) {
    webView->setBackgroundColor(delegate->playerViewPreferredWebViewBackgroundColor(*this));
  }
  return webView;
}

void YTPlayerView::removeWebView() {
  if (!webView_) return;
  webView_->setDelegate({});
  webView_->removeFromSuperview();
  webView_.reset();
  facts_ = PageFacts{};
  factsAwaited_ = 0;
  factsAskedAgain_ = false;
}

void YTPlayerView::removeInitialLoadingView() {
  if (initialLoadingView_) initialLoadingView_->removeFromSuperview();
}

}  // namespace otv
