#include "Platform/Web/WebKitWebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Net/HttpUrl.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Web/MainFrameChannel.h"
#include "Platform/Web/WebViewError.h"

// The C widget type shares its name with our class: the casts live outside our namespace.
namespace {
WebKitWebView* asEngine(gpointer object) { return WEBKIT_WEB_VIEW(object); }
}  // namespace

namespace platform::web {

namespace {

using Engine = ::WebKitWebView;

bool gtkReady() {
  static const bool ready = gtk_init_check(nullptr, nullptr) != FALSE;
  return ready;
}

int pixels(double length) { return std::max(1, static_cast<int>(length)); }

// Cancelled navigations and loads replaced by another one are not failures of the page.
bool isInterruption(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// Why a page may not be loaded under `baseUrl`, or nothing when it may: only "about:blank" (also
// when none is given) and http and https addresses with a host. A page under any other address
// (a file, data or custom scheme) would get that origin's rights, such as reading local files.
// The address is not repeated: it may carry tokens.
std::optional<std::string> baseUrlRefusal(const std::optional<std::string>& baseUrl) {
  if (!baseUrl || *baseUrl == "about:blank") return std::nullopt;
  const auto fault = net::httpUrlFault(*baseUrl);
  if (!fault) return std::nullopt;
  return "refused to load a page under an address: " + *fault;
}

runtime::Error unavailableError() {
  return makeWebViewError(WebViewError::unavailable, "The web view cannot run: GTK could not be initialised");
}

// Where the window sits: mapped (media in an unmapped view never start) but far outside any
// screen, so it never shows and never takes input.
constexpr int kOffScreenPosition = -20000;
// Pictures of a shown page are taken at most this often, one at a time.
constexpr double kPictureInterval = 1.0 / 30;

// The length of a text in UTF-16 units, read without copying it.
std::size_t textLength(JSCValue* text) {
  JSCValue* length = jsc_value_object_get_property(text, "length");
  const double units = length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  if (length != nullptr) g_object_unref(length);
  return units > 0 ? static_cast<std::size_t>(units) : 0;
}

// Whether `value` (an array) is `[mark]`: the page's word that it drops what it sends past its
// budget.
bool isDroppingNotice(JSCValue* value, const std::string& mark) {
  if (textLength(value) != 1) return false;
  JSCValue* first = jsc_value_object_get_property_at_index(value, 0);
  bool notice = false;
  if (first != nullptr && jsc_value_is_string(first) && textLength(first) == mark.size()) {
    char* text = jsc_value_to_string(first);
    notice = text != nullptr && text == mark;
    g_free(text);
  }
  if (first != nullptr) g_object_unref(first);
  return notice;
}

// What a message that is not a text weighs: the length of each text among its first elements
// (an array), or past the byte budget when it has more elements than that.
std::size_t nonTextBytes(JSCValue* value) {
  constexpr std::size_t kElementsLooked = 16;
  if (!jsc_value_is_array(value)) return 0;
  const std::size_t count = textLength(value);
  if (count > kElementsLooked) return static_cast<std::size_t>(2 * MainFrameChannel::kBudget.byteCapacity) + 1;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    JSCValue* element = jsc_value_object_get_property_at_index(value, static_cast<guint>(i));
    if (element != nullptr && jsc_value_is_string(element)) bytes += textLength(element);
    if (element != nullptr) g_object_unref(element);
  }
  return bytes;
}

void reportDropping() {
  const MessageBudget::Limits& budget = MainFrameChannel::kBudget;
  runtime::Log::line("WebKitWebView: the page sends more than " +
                     std::to_string(static_cast<int>(budget.messagesPerSecond)) + " messages or " +
                     std::to_string(static_cast<int>(budget.bytesPerSecond / 1024)) +
                     " KiB a second; what it sends past that is dropped until it slows down");
}

std::string newMark() {
  gchar* uuid = g_uuid_string_random();
  std::string mark = std::string("main-frame-") + uuid;
  g_free(uuid);
  return mark;
}

struct PendingScript {
  WebView::ScriptCompletion completion;
  GCancellable* cancellable;
};

ScriptResult scriptResult(Engine* engine, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(engine, result, &error);
  ScriptResult outcome;
  if (value == nullptr) {
    outcome.error = makeWebViewError(WebViewError::scriptFailed, error != nullptr ? error->message : "script failed");
  } else if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
    char* text = jsc_value_to_string(value);
    outcome.value = std::string(text != nullptr ? text : "");
    g_free(text);
  }
  if (error != nullptr) g_error_free(error);
  if (value != nullptr) g_object_unref(value);
  return outcome;
}

}  // namespace

struct WebKitWebView::Impl {
  GtkWidget* window = nullptr;
  Engine* engine = nullptr;  // owned by `window`
  GCancellable* cancellable = nullptr;
  bool loadFailed = false;
  std::string mark = newMark();
  // Twice the page's bursts: the channel may bring what the page spread out in a bunch.
  MessageBudget budget{{MainFrameChannel::kBudget.messagesPerSecond, 2 * MainFrameChannel::kBudget.messageCapacity,
                        MainFrameChannel::kBudget.bytesPerSecond, 2 * MainFrameChannel::kBudget.byteCapacity},
                       runtime::RunLoop::main().now()};
  // When the page last told of dropping or the host last dropped for the budget: one console
  // line per flood, from either side.
  std::optional<double> droppedAt;
  // The address of the load this view started, until its navigation is decided.
  std::optional<std::string> ownLoad;
  bool pageShown = false;
  // Counts loads, so that a picture of a page that was replaced meanwhile is dropped.
  unsigned pageNumber = 0;
  bool pictureInFlight = false;
  unsigned picturePage = 0;
  double pictureStarted = 0;
  runtime::Timer pictureTimer;

  static gboolean onDecidePolicy(Engine*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* navigation =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
    auto* owner = static_cast<WebKitWebView*>(data);
    // Never the user's: no input reaches the view, and WebKit's own gesture flag also marks what
    // descends from the view's scripts (the timers and requests they start, however long those run).
    NavigationAction action{uri != nullptr ? uri : "", false};
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && owner->impl_->ownLoad == action.url) {
      action.isMainFrame = true;
      owner->impl_->ownLoad.reset();
    }
    g_object_ref(decision);
    std::shared_ptr<View> keepAlive = owner->weak_from_this().lock();
    NavigationPolicy policy = owner->askDelegate(action);
    if (policy == NavigationPolicy::allow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    g_object_unref(decision);
    return TRUE;
  }

  void noteDropping(double now) {
    if (!droppedAt || now - *droppedAt >= MessageBudget::kQuietSeconds) reportDropping();
    droppedAt = now;
  }

  // An address the main frame's script sent with `window.mainFrameNavigate`: the delegate
  // decides it as a main-frame navigation; an allowed one is loaded like the view's own loads
  // (so its navigation is decided again, as the main frame's). Only the channel's script posts
  // here, past the cap and the budget it applies in the page; the host holds the main frame's
  // messages to twice its bursts all the same, charged once the mark is checked: a text past the
  // cap is dropped before it is read, one without this view's mark is dropped uncharged (no other
  // sender can spend the main frame's budget), anything else is charged its texts and dropped;
  // `[mark]` is the channel's script saying that it refuses what the page sends.
  static void onMainFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (value == nullptr) return;
    auto* owner = static_cast<WebKitWebView*>(data);
    Impl& impl = *owner->impl_;
    const double now = runtime::RunLoop::main().now();
    if (!jsc_value_is_string(value)) {
      if (jsc_value_is_array(value) && isDroppingNotice(value, impl.mark)) {
        impl.noteDropping(now);
      } else if (impl.budget.take(nonTextBytes(value), now) != MessageBudget::Admission::admitted) {
        impl.noteDropping(now);
      }
      return;
    }
    const std::size_t units = textLength(value);
    if (units > MainFrameChannel::kMaxMessageBytes) return;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (bytes == nullptr) return;
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string& mark = impl.mark;
    const bool marked = text != nullptr && size <= MainFrameChannel::kMaxMessageBytes && size >= mark.size() &&
                        std::string_view(text, mark.size()) == mark;
    const bool admitted = marked && impl.budget.take(size, now) == MessageBudget::Admission::admitted;
    if (marked && !admitted) impl.noteDropping(now);
    NavigationAction action{admitted ? std::string(text + mark.size(), size - mark.size()) : std::string(), true};
    g_bytes_unref(bytes);
    if (!admitted) return;
    std::shared_ptr<View> keepAlive = owner->weak_from_this().lock();
    if (owner->askDelegate(action) != NavigationPolicy::allow) return;
    if (!owner->isAvailable()) return;
    owner->impl_->ownLoad = action.url;
    webkit_web_view_load_uri(owner->impl_->engine, action.url.c_str());
  }

  static void onLoadChanged(Engine*, WebKitLoadEvent event, gpointer data) {
    auto* owner = static_cast<WebKitWebView*>(data);
    if (event == WEBKIT_LOAD_STARTED) owner->impl_->loadFailed = false;
    if (event == WEBKIT_LOAD_COMMITTED) owner->impl_->showPage(*owner);
    if (event != WEBKIT_LOAD_FINISHED || owner->impl_->loadFailed) return;
    std::shared_ptr<View> keepAlive = owner->weak_from_this().lock();
    owner->reportFinished();
  }

  static gboolean onLoadFailed(Engine*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    if (isInterruption(error)) return TRUE;
    auto* owner = static_cast<WebKitWebView*>(data);
    owner->impl_->loadFailed = true;
    std::shared_ptr<View> keepAlive = owner->weak_from_this().lock();
    owner->reportFailed(makeWebViewError(WebViewError::loadFailed, error->message));
    return TRUE;
  }

  static void onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingScript*>(data);
    // A cancelled token means the web view is gone: its completions are dropped.
    if (!g_cancellable_is_cancelled(pending->cancellable)) {
      ScriptResult outcome = scriptResult(asEngine(source), result);
      if (pending->completion) pending->completion(outcome);
    }
    g_object_unref(pending->cancellable);
    delete pending;
  }

  // From the commit of a page on, pictures of it are taken while the view is not hidden: each
  // one starts when the previous one is done, and no sooner than the interval after it started.
  void showPage(WebKitWebView& owner) {
    if (pageShown) return;
    pageShown = true;
    if (!pictureInFlight) scheduleNextPicture(owner, 0);
  }

  void scheduleNextPicture(WebKitWebView& owner, double delay) {
    WebKitWebView* self = &owner;
    std::weak_ptr<View> alive = owner.weak_from_this();
    pictureTimer = runtime::RunLoop::main().schedule(delay, false, [self, alive] {
      if (alive.lock()) self->impl_->takePicture(*self);
    });
  }

  void takePicture(WebKitWebView& owner) {
    if (owner.isHidden()) {
      scheduleNextPicture(owner, kPictureInterval);
      return;
    }
    pictureInFlight = true;
    picturePage = pageNumber;
    pictureStarted = runtime::RunLoop::main().now();
    webkit_web_view_get_snapshot(engine, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable,
                                 &Impl::onPictureDone, &owner);
  }

  static void onPictureDone(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(asEngine(source), result, &error);
    // Cancelled: the view is gone (its destructor cancels), `data` with it.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;
    }
    auto* owner = static_cast<WebKitWebView*>(data);
    Impl& impl = *owner->impl_;
    impl.pictureInFlight = false;
    if (error != nullptr) g_error_free(error);
    if (impl.pageShown) {
      const double sinceStart = runtime::RunLoop::main().now() - impl.pictureStarted;
      impl.scheduleNextPicture(*owner, std::max(0.0, kPictureInterval - sinceStart));
    }
    if (surface != nullptr && impl.picturePage != impl.pageNumber) {
      cairo_surface_destroy(surface);
      return;
    }
    if (surface == nullptr) return;
    std::shared_ptr<View> keepAlive = owner->weak_from_this().lock();
    owner->setPagePicture(ui::Image(surface));
    cairo_surface_destroy(surface);
  }
};

WebKitWebView::WebKitWebView(const ui::Rect& frame) : WebView(frame), impl_(std::make_unique<Impl>()) {
  if (!gtkReady()) return;
  impl_->cancellable = g_cancellable_new();
  impl_->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(impl_->window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(impl_->window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(impl_->window), TRUE);
  gtk_window_set_accept_focus(GTK_WINDOW(impl_->window), FALSE);
  gtk_window_move(GTK_WINDOW(impl_->window), kOffScreenPosition, kOffScreenPosition);
  // Autoplay needs both switches: this website policy (sound included) and the gesture setting.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  impl_->engine = asEngine(g_object_new(WEBKIT_TYPE_WEB_VIEW, "website-policies", policies, nullptr));
  g_object_unref(policies);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(impl_->engine);
  // The channel is registered in its own script world only, with its script; the page's world
  // gets the function that hands addresses over to it.
  g_signal_connect(content, (std::string("script-message-received::") + MainFrameChannel::kName).c_str(),
                   G_CALLBACK(&Impl::onMainFrameMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(content, MainFrameChannel::kName,
                                                                       MainFrameChannel::kWorld);
  WebKitUserScript* channelScript = webkit_user_script_new_for_world(
      MainFrameChannel::channelScript(impl_->mark).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, MainFrameChannel::kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, channelScript);
  webkit_user_script_unref(channelScript);
  WebKitUserScript* pageScript =
      webkit_user_script_new(MainFrameChannel::pageScript(impl_->mark).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, pageScript);
  webkit_user_script_unref(pageScript);
  WebKitSettings* settings = webkit_web_view_get_settings(impl_->engine);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_media_playback_requires_user_gesture(settings, mediaPlaybackRequiresUserAction());
  g_signal_connect(impl_->engine, "decide-policy", G_CALLBACK(&Impl::onDecidePolicy), this);
  g_signal_connect(impl_->engine, "load-changed", G_CALLBACK(&Impl::onLoadChanged), this);
  g_signal_connect(impl_->engine, "load-failed", G_CALLBACK(&Impl::onLoadFailed), this);
  gtk_container_add(GTK_CONTAINER(impl_->window), GTK_WIDGET(impl_->engine));
  gtk_window_set_default_size(GTK_WINDOW(impl_->window), pixels(frame.size.width), pixels(frame.size.height));
  gtk_widget_show_all(impl_->window);
}

WebKitWebView::~WebKitWebView() {
  if (impl_->window == nullptr) return;
  impl_->pictureTimer.cancel();
  g_cancellable_cancel(impl_->cancellable);
  g_object_unref(impl_->cancellable);
  g_signal_handlers_disconnect_by_data(impl_->engine, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(impl_->engine), this);
  gtk_widget_destroy(impl_->window);
}

bool WebKitWebView::isAvailable() const { return impl_->window != nullptr; }

void WebKitWebView::loadHtmlString(const std::string& html, const std::optional<std::string>& baseUrl) {
  std::optional<runtime::Error> failure;
  if (auto reason = baseUrlRefusal(baseUrl)) {
    runtime::Log::line("WebKitWebView: " + *reason);
    failure = makeWebViewError(WebViewError::loadFailed, *reason);
  } else if (!isAvailable()) {
    failure = unavailableError();
  }
  if (failure) {
    reportFailedLater(std::move(*failure));
    return;
  }
  const std::string base = baseUrl.value_or("about:blank");
  impl_->ownLoad = base;
  impl_->pageShown = false;
  ++impl_->pageNumber;
  impl_->pictureTimer.cancel();
  setPagePicture(std::nullopt);
  webkit_web_view_load_html(impl_->engine, html.c_str(), base.c_str());
}

void WebKitWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  if (!isAvailable()) {
    failScriptLater(std::move(completion), unavailableError());
    return;
  }
  auto* pending = new PendingScript{std::move(completion), G_CANCELLABLE(g_object_ref(impl_->cancellable))};
  webkit_web_view_evaluate_javascript(impl_->engine, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, impl_->cancellable, &Impl::onScriptDone, pending);
}

void WebKitWebView::setMediaPlaybackRequiresUserAction(bool required) {
  WebView::setMediaPlaybackRequiresUserAction(required);
  if (!isAvailable()) return;
  webkit_settings_set_media_playback_requires_user_gesture(webkit_web_view_get_settings(impl_->engine), required);
}

void WebKitWebView::layoutSubviews() {
  WebView::layoutSubviews();
  if (!isAvailable()) return;
  gtk_window_resize(GTK_WINDOW(impl_->window), pixels(frame().size.width), pixels(frame().size.height));
}

}  // namespace platform::web
