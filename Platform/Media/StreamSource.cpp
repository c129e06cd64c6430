#include "Platform/Media/StreamSource.h"

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Media/GStreamerAddressGuard.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Net/HttpUrl.h"

namespace platform::media {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// Enough of a body's start to tell a playlist: a byte-order mark, some white space, "#EXTM3U".
constexpr std::size_t kPlaylistTellBytes = 64;
constexpr gint64 kRequestMicroseconds = gint64(kStreamRequestSeconds * G_USEC_PER_SEC);

// One session for every request of the element, made and set up on the thread of the first
// registration; after that only its sending calls are used, from any thread. Each source holds at
// most one connection; a request waiting for a free one would not hear its cancellation (a stop
// would then wait for it), so the session's limits stay above what the process's pipelines use.
constexpr guint kMostConnections = 1024;
SoupSession* session() {
  static SoupSession* const shared = [] {
    SoupSession* made = soup_session_new_with_options(
        "user-agent", "OrvaneTVSDK", "timeout", guint(kStreamRequestSeconds), "idle-timeout", 60u, "max-conns",
        kMostConnections, "max-conns-per-host", kMostConnections, nullptr);
    if (!soup_session_has_feature(made, SOUP_TYPE_CONTENT_DECODER))
      soup_session_add_feature_by_type(made, SOUP_TYPE_CONTENT_DECODER);
    return made;
  }();
  return shared;
}

// Cancels `cancellable` once `microseconds` have passed, unless the object went first. The
// system clock's own thread keeps the time.
class TimeLimit {
 public:
  TimeLimit(GCancellable* cancellable, gint64 microseconds)
      : clock_(gst_system_clock_obtain()),
        id_(gst_clock_new_single_shot_id(
            clock_, gst_clock_get_time(clock_) + GstClockTime(std::max<gint64>(microseconds, 0)) * GST_USECOND)) {
    gst_clock_id_wait_async(id_, &TimeLimit::onTime, g_object_ref(cancellable), g_object_unref);
  }
  ~TimeLimit() {
    gst_clock_id_unschedule(id_);
    gst_clock_id_unref(id_);
    gst_object_unref(clock_);
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

 private:
  static gboolean onTime(GstClock*, GstClockTime, GstClockID, gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return TRUE;
  }

  GstClock* clock_;
  GstClockID id_;
};

// The pipelines refusals are routed to, by the number their context carries.
constexpr const char* kRouteContext = "otv.stream-source";
std::mutex routesLock;
std::map<guint64, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>>& routes() {
  static auto* made = new std::map<guint64, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>>;
  return *made;
}

void forgetRoute(gpointer number, GObject*) {
  std::lock_guard<std::mutex> guard(routesLock);
  routes().erase(GPOINTER_TO_SIZE(number));
}

// The pipeline `element` (a source outside any pipeline) fetches for, or nothing. Its context is
// asked for on its bus, where the demuxer's downloader answers with the demuxer's.
GstElement* routeOf(GstElement* element) {
  GstContext* context = gst_element_get_context(element, kRouteContext);
  if (context == nullptr) {
    gst_element_post_message(element, gst_message_new_need_context(GST_OBJECT(element), kRouteContext));
    context = gst_element_get_context(element, kRouteContext);
  }
  if (context == nullptr) return nullptr;
  guint64 number = 0;
  const gboolean found = gst_structure_get_uint64(gst_context_get_structure(context), "route", &number);
  gst_context_unref(context);
  if (!found) return nullptr;
  std::lock_guard<std::mutex> guard(routesLock);
  const auto route = routes().find(number);
  return route == routes().end() ? nullptr : static_cast<GstElement*>(g_weak_ref_get(route->second.get()));
}

// Refuses the request of `element`, on its pipeline's bus.
void refuse(GstElement* element, AddressRefusal refusal) {
  if (GST_OBJECT_PARENT(element) != nullptr) return postAddressRefusal(element, GST_OBJECT(element), refusal);
  if (GstElement* pipeline = routeOf(element)) {
    postAddressRefusal(pipeline, GST_OBJECT(element), refusal);
    gst_object_unref(pipeline);
  }
  // For the downloader, which stops its fetch on an error and hands it to the demuxer.
  GST_ELEMENT_ERROR(element, RESOURCE, FAILED, ("%s", addressRefusalText(refusal).c_str()), (nullptr));
}

bool looksLikePlaylist(std::string_view start) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (start.substr(0, kMark.size()) == kMark) start.remove_prefix(kMark.size());
  while (!start.empty() && (start[0] == ' ' || start[0] == '\t' || start[0] == '\r' || start[0] == '\n'))
    start.remove_prefix(1);
  return start.substr(0, 7) == "#EXTM3U";
}

// What one element fetches. `uri`, `redirect`, `cancellable` and `unlocked` are shared with
// other threads under `lock`; the rest belongs to the streaming thread (and to the thread that
// starts or stops the element, which GStreamer keeps apart from it).
struct Fetch {
  std::mutex lock;
  std::string uri;
  std::string redirect;
  GCancellable* cancellable = nullptr;
  bool unlocked = false;

  // The request under way.
  SoupMessage* message = nullptr;
  GInputStream* body = nullptr;
  gint64 serverMicroseconds = 0;  // waited for the server so far
  bool timedOut = false;
  // Where the reading is, and the range asked for (stop -1: to the end).
  guint64 start = 0;
  gint64 stop = -1;
  guint64 position = 0;
  std::atomic<gint64> size{-1};  // the whole resource's, -1 while unknown; asked for on any thread
  // A document read whole, and whether it was passed on; or the first bytes of a stream.
  std::optional<std::string> document;
  bool documentGiven = false;
  std::string pending;

  ~Fetch() {
    close();
    if (cancellable != nullptr) g_object_unref(cancellable);
  }

  void close() {
    if (body != nullptr) g_object_unref(body);
    if (message != nullptr) g_object_unref(message);
    body = nullptr;
    message = nullptr;
    document.reset();
    documentGiven = false;
    pending.clear();
  }
};

}  // namespace

}  // namespace platform::media

struct OtvStreamSource {
  GstPushSrc parent;
  platform::media::Fetch* fetch;
};

struct OtvStreamSourceClass {
  GstPushSrcClass parent;
};

static void otv_stream_source_uri_handler_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(OtvStreamSource, otv_stream_source, GST_TYPE_PUSH_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, otv_stream_source_uri_handler_init))

namespace platform::media {

namespace {

Fetch& fetchOf(gpointer element) { return *reinterpret_cast<OtvStreamSource*>(element)->fetch; }

enum class Outcome { ok, flushing, failed };

// A cancellable for the next wait on the server, or nothing while the element is unlocked.
GCancellable* cancellableFor(Fetch& fetch) {
  std::lock_guard<std::mutex> guard(fetch.lock);
  if (fetch.unlocked) return nullptr;
  if (fetch.cancellable == nullptr || g_cancellable_is_cancelled(fetch.cancellable)) {
    if (fetch.cancellable != nullptr) g_object_unref(fetch.cancellable);
    fetch.cancellable = g_cancellable_new();
  }
  return G_CANCELLABLE(g_object_ref(fetch.cancellable));
}

bool isUnlocked(Fetch& fetch) {
  std::lock_guard<std::mutex> guard(fetch.lock);
  return fetch.unlocked;
}

void failRead(GstElement* element, Fetch& fetch, const char* what, const GError* error) {
  if (fetch.timedOut) {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server did not answer in time"),
                      ("%s: no answer within %g s", what, kStreamRequestSeconds));
  } else {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("Could not read from the server"),
                      ("%s: %s", what, error != nullptr ? error->message : "unknown reason"));
  }
}

// Reads up to `room` bytes of the body into `into` (appended); 0 at its end.
Outcome readBody(GstElement* element, Fetch& fetch, std::string& into, std::size_t room, gssize& read) {
  GCancellable* cancellable = cancellableFor(fetch);
  if (cancellable == nullptr) return Outcome::flushing;
  const std::size_t start = into.size();
  into.resize(start + room);
  GError* error = nullptr;
  const gint64 began = g_get_monotonic_time();
  {
    TimeLimit limit(cancellable, kRequestMicroseconds - fetch.serverMicroseconds);
    read = g_input_stream_read(fetch.body, into.data() + start, room, cancellable, &error);
  }
  fetch.serverMicroseconds += g_get_monotonic_time() - began;
  into.resize(start + std::size_t(std::max<gssize>(read, 0)));
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);
  if (read >= 0) return Outcome::ok;
  Outcome outcome = Outcome::failed;
  if (cancelled && isUnlocked(fetch)) {
    outcome = Outcome::flushing;
  } else {
    fetch.timedOut = fetch.serverMicroseconds >= kRequestMicroseconds;
    failRead(element, fetch, "reading", error);
  }
  g_clear_error(&error);
  return outcome;
}

// Reads the rest of the body after what `into` holds, up to kLargestPlaylist bytes.
Outcome readWhole(GstElement* element, Fetch& fetch, std::string& into) {
  if (fetch.size.load() >= 0 && guint64(fetch.size.load()) - fetch.start > kLargestPlaylist) {
    refuse(element, AddressRefusal::largePlaylist);
    return Outcome::failed;
  }
  while (true) {
    gssize read = 0;
    const std::size_t room = std::min(kPieceBytes, kLargestPlaylist + 1 - std::min(into.size(), kLargestPlaylist));
    const Outcome outcome = readBody(element, fetch, into, room, read);
    if (outcome != Outcome::ok) return outcome;
    if (into.size() > kLargestPlaylist) {
      into.clear();
      into.shrink_to_fit();
      refuse(element, AddressRefusal::largePlaylist);
      return Outcome::failed;
    }
    if (read == 0) return Outcome::ok;
  }
}

// Sends the request for the element's address from the reading position and reads enough to
// tell what the body is.
Outcome open(GstElement* element, Fetch& fetch) {
  std::string uri;
  {
    std::lock_guard<std::mutex> guard(fetch.lock);
    uri = fetch.uri;
  }
  const std::optional<std::string> url = httpAddressOf(uri);
  if (!url || net::httpUrlFault(*url)) {
    refuse(element, AddressRefusal::address);
    return Outcome::failed;
  }
  fetch.close();
  fetch.serverMicroseconds = 0;
  fetch.timedOut = false;
  fetch.message = soup_message_new("GET", url->c_str());
  if (fetch.message == nullptr) {
    GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("Could not form the request"), (nullptr));
    return Outcome::failed;
  }
  const bool ranged = fetch.position > 0 || fetch.stop >= 0;
  if (ranged) {
    SoupMessageHeaders* headers = soup_message_get_request_headers(fetch.message);
    soup_message_headers_set_range(headers, goffset(fetch.position), fetch.stop >= 0 ? goffset(fetch.stop - 1) : -1);
  }
  GCancellable* cancellable = cancellableFor(fetch);
  if (cancellable == nullptr) return Outcome::flushing;
  GError* error = nullptr;
  const gint64 began = g_get_monotonic_time();
  {
    TimeLimit limit(cancellable, kRequestMicroseconds);
    fetch.body = soup_session_send(session(), fetch.message, cancellable, &error);
  }
  fetch.serverMicroseconds += g_get_monotonic_time() - began;
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);
  if (fetch.body == nullptr) {
    Outcome outcome = Outcome::failed;
    if (cancelled && isUnlocked(fetch)) {
      outcome = Outcome::flushing;
    } else {
      fetch.timedOut = fetch.serverMicroseconds >= kRequestMicroseconds;
      failRead(element, fetch, "sending", error);
    }
    g_clear_error(&error);
    return outcome;
  }
  const guint status = soup_message_get_status(fetch.message);
  if (status != (ranged ? 206u : 200u)) {
    if (status == 404 || status == 410) {
      GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("Not found"), ("HTTP status %u", status));
    } else {
      GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server refused the request"), ("HTTP status %u", status));
    }
    return Outcome::failed;
  }
  // Where the request ended up after redirections: relative addresses resolve against it.
  gchar* landed = g_uri_to_string(soup_message_get_uri(fetch.message));
  if (landed != nullptr && *url != landed && !net::httpUrlFault(landed)) {
    std::lock_guard<std::mutex> guard(fetch.lock);
    fetch.redirect = streamAddress(landed);
  }
  g_free(landed);
  SoupMessageHeaders* answer = soup_message_get_response_headers(fetch.message);
  const goffset length = soup_message_headers_get_content_length(answer);
  if (soup_message_headers_get_encoding(answer) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_one(answer, "Content-Encoding") == nullptr && length >= 0)
    fetch.size = gint64(fetch.position) + length;

  std::string start;
  while (start.size() < kPlaylistTellBytes) {
    gssize read = 0;
    const Outcome outcome = readBody(element, fetch, start, kPlaylistTellBytes - start.size(), read);
    if (outcome != Outcome::ok) return outcome;
    if (read == 0) break;
  }
  // The demuxer's downloader (an element without a parent) keeps what it fetches whole.
  const bool playlist = looksLikePlaylist(start);
  if (!playlist && GST_OBJECT_PARENT(element) != nullptr) {
    fetch.pending = std::move(start);
    return Outcome::ok;
  }
  const Outcome outcome = readWhole(element, fetch, start);
  if (outcome != Outcome::ok) return outcome;
  if (playlist) {
    std::optional<std::string> rewritten = playlistForStream(start);
    if (!rewritten) {
      refuse(element, AddressRefusal::address);
      return Outcome::failed;
    }
    start = std::move(*rewritten);
  }
  fetch.document = std::move(start);
  return Outcome::ok;
}

GstBuffer* bufferOf(std::string&& bytes) {
  auto* held = new std::string(std::move(bytes));
  return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, held->data(), held->size(), 0, held->size(), held,
                                     [](gpointer data) { delete static_cast<std::string*>(data); });
}

GstFlowReturn flowOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::ok:
      return GST_FLOW_OK;
    case Outcome::flushing:
      return GST_FLOW_FLUSHING;
    case Outcome::failed:
      return GST_FLOW_ERROR;
  }
  return GST_FLOW_ERROR;
}

GstFlowReturn create(GstPushSrc* source, GstBuffer** buffer) {
  GstElement* element = GST_ELEMENT(source);
  Fetch& fetch = fetchOf(source);
  if (fetch.body == nullptr) {
    const Outcome outcome = open(element, fetch);
    if (outcome != Outcome::ok) {
      fetch.close();
      return flowOf(outcome);
    }
  }
  std::string piece;
  if (fetch.document) {
    if (fetch.documentGiven) return GST_FLOW_EOS;
    fetch.documentGiven = true;
    piece = std::move(*fetch.document);
    fetch.document = std::string();
  } else if (!fetch.pending.empty()) {
    piece = std::move(fetch.pending);
    fetch.pending.clear();
  } else {
    gssize read = 0;
    const Outcome outcome = readBody(element, fetch, piece, kPieceBytes, read);
    if (outcome != Outcome::ok) {
      // A flush lost the connection's place: the next piece asks again from the position.
      fetch.close();
      return flowOf(outcome);
    }
    if (read == 0) return GST_FLOW_EOS;
  }
  if (piece.empty()) return GST_FLOW_EOS;
  const gsize size = piece.size();
  *buffer = bufferOf(std::move(piece));
  GST_BUFFER_OFFSET(*buffer) = fetch.position;
  GST_BUFFER_OFFSET_END(*buffer) = fetch.position + size;
  fetch.position += size;
  return GST_FLOW_OK;
}

gboolean start(GstBaseSrc* source) {
  Fetch& fetch = fetchOf(source);
  fetch.close();
  fetch.start = fetch.position = 0;
  fetch.stop = -1;
  fetch.size = -1;
  std::lock_guard<std::mutex> guard(fetch.lock);
  fetch.redirect.clear();
  return TRUE;
}

gboolean stop(GstBaseSrc* source) {
  fetchOf(source).close();
  return TRUE;
}

gboolean unlock(GstBaseSrc* source) {
  Fetch& fetch = fetchOf(source);
  std::lock_guard<std::mutex> guard(fetch.lock);
  fetch.unlocked = true;
  if (fetch.cancellable != nullptr) g_cancellable_cancel(fetch.cancellable);
  return TRUE;
}

gboolean unlockStop(GstBaseSrc* source) {
  Fetch& fetch = fetchOf(source);
  std::lock_guard<std::mutex> guard(fetch.lock);
  fetch.unlocked = false;
  return TRUE;
}

gboolean isSeekable(GstBaseSrc*) { return TRUE; }

gboolean doSeek(GstBaseSrc* source, GstSegment* segment) {
  Fetch& fetch = fetchOf(source);
  const guint64 from = segment->start;
  const gint64 to = segment->stop == guint64(-1) ? -1 : gint64(segment->stop);
  if (fetch.position == from && fetch.stop == to) return TRUE;
  if (fetch.size.load() >= 0 && from > guint64(fetch.size.load())) return FALSE;
  fetch.close();
  fetch.start = fetch.position = from;
  fetch.stop = to;
  return TRUE;
}

gboolean getSize(GstBaseSrc* source, guint64* size) {
  Fetch& fetch = fetchOf(source);
  const gint64 known = fetch.size.load();
  if (known < 0) return FALSE;
  *size = guint64(known);
  return TRUE;
}

gboolean query(GstBaseSrc* source, GstQuery* query) {
  Fetch& fetch = fetchOf(source);
  if (GST_QUERY_TYPE(query) == GST_QUERY_URI) {
    std::lock_guard<std::mutex> guard(fetch.lock);
    gst_query_set_uri(query, fetch.uri.c_str());
    if (!fetch.redirect.empty()) gst_query_set_uri_redirection(query, fetch.redirect.c_str());
    return TRUE;
  }
  const gboolean answered = GST_BASE_SRC_CLASS(otv_stream_source_parent_class)->query(source, query);
  if (answered && GST_QUERY_TYPE(query) == GST_QUERY_SCHEDULING) {
    // A network source: its bins buffer what it sends, as they do for GStreamer's own.
    GstSchedulingFlags flags;
    gint minimum = 0, maximum = 0, alignment = 0;
    gst_query_parse_scheduling(query, &flags, &minimum, &maximum, &alignment);
    gst_query_set_scheduling(query, GstSchedulingFlags(flags | GST_SCHEDULING_FLAG_BANDWIDTH_LIMITED), minimum, maximum,
                             alignment);
  }
  return answered;
}

GstURIType uriType(GType) { return GST_URI_SRC; }

const gchar* const* protocols(GType) {
  static const gchar* const schemes[] = {"otv+http", "otv+https", nullptr};
  return schemes;
}

gchar* getUri(GstURIHandler* handler) {
  Fetch& fetch = fetchOf(handler);
  std::lock_guard<std::mutex> guard(fetch.lock);
  return fetch.uri.empty() ? nullptr : g_strdup(fetch.uri.c_str());
}

gboolean setUri(GstURIHandler* handler, const gchar* uri, GError** error) {
  GstElement* element = GST_ELEMENT(handler);
  GST_OBJECT_LOCK(element);
  const bool started = GST_STATE(element) > GST_STATE_READY;
  GST_OBJECT_UNLOCK(element);
  if (started) {
    g_set_error_literal(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE, "the address changes only while stopped");
    return FALSE;
  }
  Fetch& fetch = fetchOf(handler);
  std::lock_guard<std::mutex> guard(fetch.lock);
  fetch.uri = uri != nullptr ? uri : "";
  fetch.redirect.clear();
  return TRUE;
}

gboolean pluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, kStreamSourceElement, GST_RANK_PRIMARY, otv_stream_source_get_type());
}

}  // namespace

void routeRefusals(GstElement* pipeline) {
  static guint64 lastNumber = 0;
  const guint64 number = ++lastNumber;
  {
    std::lock_guard<std::mutex> guard(routesLock);
    auto weak = std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>(new GWeakRef, [](GWeakRef* held) {
      g_weak_ref_clear(held);
      delete held;
    });
    g_weak_ref_init(weak.get(), pipeline);
    routes().emplace(number, std::move(weak));
  }
  g_object_weak_ref(G_OBJECT(pipeline), &forgetRoute, GSIZE_TO_POINTER(number));
  GstContext* context = gst_context_new(kRouteContext, FALSE);
  gst_structure_set(gst_context_writable_structure(context), "route", G_TYPE_UINT64, number, nullptr);
  gst_element_set_context(pipeline, context);
  gst_context_unref(context);
}

bool registerStreamSource() {
  static const bool registered = [] {
    session();
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "otvstream",
                                      "The OrvaneTV SDK's bounded stream source", &pluginInit, "1.0", "Proprietary",
                                      "OrvaneTVSDK", "OrvaneTVSDK", "OrvaneTVSDK") != FALSE;
  }();
  return registered;
}

}  // namespace platform::media

static void otv_stream_source_uri_handler_init(gpointer iface, gpointer) {
  using namespace platform::media;
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = &uriType;
  handler->get_protocols = &protocols;
  handler->get_uri = &getUri;
  handler->set_uri = &setUri;
}

static void otv_stream_source_finalize(GObject* object) {
  delete reinterpret_cast<OtvStreamSource*>(object)->fetch;
  G_OBJECT_CLASS(otv_stream_source_parent_class)->finalize(object);
}

static void otv_stream_source_class_init(OtvStreamSourceClass* klass) {
  using namespace platform::media;
  G_OBJECT_CLASS(klass)->finalize = &otv_stream_source_finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  static GstStaticPadTemplate sourcePad =
      GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
  gst_element_class_add_static_pad_template(element, &sourcePad);
  gst_element_class_set_static_metadata(element, "OrvaneTV stream source", "Source/Network",
                                        "Fetches the OrvaneTV player's streams under its bounds", "OrvaneTVSDK");
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->start = &start;
  base->stop = &stop;
  base->unlock = &unlock;
  base->unlock_stop = &unlockStop;
  base->is_seekable = &isSeekable;
  base->do_seek = &doSeek;
  base->get_size = &getSize;
  base->query = &query;
  GST_PUSH_SRC_CLASS(klass)->create = &create;
}

static void otv_stream_source_init(OtvStreamSource* self) {
  self->fetch = new platform::media::Fetch;
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}
