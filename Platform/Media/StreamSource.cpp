#include "Platform/Media/StreamSource.h"

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Media/GStreamerAddressGuard.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Media/StreamRefusals.h"
#include "Platform/Net/HostLookupGate.h"
#include "Platform/Net/HostSessions.h"
#include "Platform/Net/HttpFailureText.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Net/RedirectPolicy.h"

namespace platform::media {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// Enough of a body's start to tell a playlist: a byte-order mark, some white space, "#EXTM3U".
constexpr std::size_t kPlaylistTellBytes = 64;
// libsoup's own bound on redirections.
constexpr int kMostRedirections = 20;

// The session every request of the element is made like, made and set up on the thread of the
// first registration; each host's requests go through a session of its own made like it
// (HostSessions.h), whose connections look the name up only through the process's gate. Each source holds at
// most one connection; a request waiting for a free one would not hear its cancellation (a stop
// would then wait for it), so the session's limits stay above what the process's pipelines use.
// The session's own time-out stays off: each element bounds every wait itself (see Fetch).
constexpr guint kMostConnections = 1024;
SoupSession* session() {
  static SoupSession* const shared = [] {
    SoupSession* made =
        soup_session_new_with_options("user-agent", "OrvaneTVSDK", "timeout", 0u, "idle-timeout", 60u, "max-conns",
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

bool looksLikePlaylist(std::string_view start) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (start.substr(0, kMark.size()) == kMark) start.remove_prefix(kMark.size());
  while (!start.empty() && (start[0] == ' ' || start[0] == '\t' || start[0] == '\r' || start[0] == '\n'))
    start.remove_prefix(1);
  return start.substr(0, 7) == "#EXTM3U";
}

// Why a wait on the server ended early.
enum class Late { no, stalled, documentLate };

// What one element fetches. `uri`, `redirect`, `cancellable`, `unlocked` and `stopping` are
// shared with other threads under `lock`; the limits and `rangesIgnored` may be read on any
// thread; the rest belongs to the streaming thread (and to the thread that starts or stops the
// element, which GStreamer keeps apart from it).
struct Fetch {
  std::mutex lock;
  std::string uri;
  std::string redirect;
  GCancellable* cancellable = nullptr;
  bool unlocked = false;
  std::stop_source stopping;  // asked to stop while unlocked: a playlist's rewriting hears it

  // The longest wait for a byte, and for a document read whole, in seconds.
  std::atomic<guint> stallSeconds{guint(kStreamStallSeconds)};
  std::atomic<guint> documentSeconds{guint(kStreamDocumentSeconds)};
  // Whether the server answered a range with the whole body: the position is then found in it.
  std::atomic<bool> rangesIgnored{false};

  // The request under way, and its host's session.
  SoupMessage* message = nullptr;
  GInputStream* body = nullptr;
  SoupSession* hostSession = nullptr;
  // Whether its connection was still waiting for the host's addresses.
  std::atomic<bool> resolving{false};
  gint64 sent = 0;            // when it was first sent (monotonic microseconds)
  bool readingWhole = false;  // whether the body is being kept whole, to its deadline
  Late late = Late::no;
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
    if (message != nullptr) {
      g_signal_handlers_disconnect_by_data(message, this);
      g_object_unref(message);
    }
    if (hostSession != nullptr) g_object_unref(hostSession);
    body = nullptr;
    message = nullptr;
    hostSession = nullptr;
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

std::stop_token stopTokenOf(Fetch& fetch) {
  std::lock_guard<std::mutex> guard(fetch.lock);
  return fetch.stopping.get_token();
}

// How long the next wait on the server may last, in microseconds, and why it would end: no
// byte for the stall limit; for a document read whole, its deadline too.
gint64 nextWait(const Fetch& fetch, Late& reason) {
  const gint64 stall = gint64(fetch.stallSeconds.load()) * G_USEC_PER_SEC;
  reason = Late::stalled;
  if (!fetch.readingWhole) return stall;
  const gint64 left = fetch.sent + gint64(fetch.documentSeconds.load()) * G_USEC_PER_SEC - g_get_monotonic_time();
  if (left >= stall) return stall;
  reason = Late::documentLate;
  return std::max<gint64>(left, 0);
}

void failRead(GstElement* element, Fetch& fetch, const char* what, const GError* error) {
  if (fetch.late == Late::stalled) {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server did not answer in time"),
                      ("%s: nothing came for %u s", what, fetch.stallSeconds.load()));
  } else if (fetch.late == Late::documentLate) {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server did not answer in time"),
                      ("%s: the document did not come whole within %u s", what, fetch.documentSeconds.load()));
  } else {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("Could not read from the server"),
                      ("%s: %s", what, error != nullptr ? error->message : "unknown reason"));
  }
}

// A request that got no response, told by its cause in the words the HTTP client uses; a lookup
// cut short by the element's own limit is told as the gate tells one that gave no answer.
void failSending(GstElement* element, Fetch& fetch, const GError* error) {
  if (fetch.late != Late::no && !fetch.resolving) {
    failRead(element, fetch, "sending", error);
    return;
  }
  std::string cause;
  if (fetch.late != Late::no) {
    const char* host = g_uri_get_host(soup_message_get_uri(fetch.message));
    const guint waited = fetch.late == Late::stalled ? fetch.stallSeconds.load() : fetch.documentSeconds.load();
    cause = net::HostLookupGate::noAnswerText(host != nullptr ? host : "", waited);
  } else {
    cause = net::transportFailureText(error);
  }
  GST_ELEMENT_ERROR(element, RESOURCE, READ, ("%s", cause.c_str()), ("sending: %s", cause.c_str()));
}

// Reads up to `room` bytes of the body into `into` (appended); 0 at its end. The wait is bounded
// by nextWait.
Outcome readBody(GstElement* element, Fetch& fetch, std::string& into, std::size_t room, gssize& read) {
  GCancellable* cancellable = cancellableFor(fetch);
  if (cancellable == nullptr) return Outcome::flushing;
  const std::size_t start = into.size();
  into.resize(start + room);
  GError* error = nullptr;
  Late reason = Late::no;
  {
    TimeLimit limit(cancellable, nextWait(fetch, reason));
    read = g_input_stream_read(fetch.body, into.data() + start, room, cancellable, &error);
  }
  into.resize(start + std::size_t(std::max<gssize>(read, 0)));
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);
  if (read >= 0) return Outcome::ok;
  Outcome outcome = Outcome::failed;
  if (cancelled && isUnlocked(fetch)) {
    outcome = Outcome::flushing;
  } else {
    fetch.late = cancelled ? reason : Late::no;
    failRead(element, fetch, "reading", error);
  }
  g_clear_error(&error);
  return outcome;
}

// How much of the body is left to read for the range asked for, from `read` bytes past the
// position on; unbounded without an end.
std::size_t leftOfRange(const Fetch& fetch, std::size_t read) {
  if (fetch.stop < 0) return std::numeric_limits<std::size_t>::max();
  const guint64 at = fetch.position + read;
  return at >= guint64(fetch.stop) ? 0 : std::size_t(guint64(fetch.stop) - at);
}

// Reads and drops `bytes` of the body (fewer at its end): a server that ignores ranges sends the
// body from its start.
Outcome skipBody(GstElement* element, Fetch& fetch, guint64 bytes) {
  std::string scratch;
  while (bytes > 0) {
    gssize read = 0;
    scratch.clear();
    const Outcome outcome = readBody(element, fetch, scratch, std::size_t(std::min<guint64>(bytes, kPieceBytes)), read);
    if (outcome != Outcome::ok || read == 0) return outcome;
    bytes -= guint64(read);
  }
  return Outcome::ok;
}

// Reads the rest of the body (of the range asked for) after what `into` holds, up to
// kLargestPlaylist bytes.
Outcome readWhole(GstElement* element, Fetch& fetch, std::string& into) {
  if (fetch.size.load() >= 0 && guint64(fetch.size.load()) - fetch.start > kLargestPlaylist &&
      leftOfRange(fetch, 0) > kLargestPlaylist) {
    refuseStreamRequest(element, AddressRefusal::largePlaylist);
    return Outcome::failed;
  }
  while (true) {
    gssize read = 0;
    const std::size_t room = std::min(
        {kPieceBytes, kLargestPlaylist + 1 - std::min(into.size(), kLargestPlaylist), leftOfRange(fetch, into.size())});
    if (room == 0) return Outcome::ok;
    const Outcome outcome = readBody(element, fetch, into, room, read);
    if (outcome != Outcome::ok) return outcome;
    if (into.size() > kLargestPlaylist) {
      into.clear();
      into.shrink_to_fit();
      refuseStreamRequest(element, AddressRefusal::largePlaylist);
      return Outcome::failed;
    }
    if (read == 0) return Outcome::ok;
  }
}

bool isFollowed(guint status) {
  return status == SOUP_STATUS_MOVED_PERMANENTLY || status == SOUP_STATUS_FOUND || status == SOUP_STATUS_SEE_OTHER ||
         status == SOUP_STATUS_TEMPORARY_REDIRECT || status == SOUP_STATUS_PERMANENT_REDIRECT;
}

// Sends one GET for `url` (from the reading position when `ranged`) and waits for its answer's
// headers, within the stall limit.
Outcome sendOnce(GstElement* element, Fetch& fetch, const std::string& url, bool ranged) {
  fetch.close();
  fetch.message = soup_message_new("GET", url.c_str());
  if (fetch.message == nullptr) {
    GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("Could not form the request"), (nullptr));
    return Outcome::failed;
  }
  // Every redirection is looked at here before it is followed.
  soup_message_add_flags(fetch.message, SOUP_MESSAGE_NO_REDIRECT);
  fetch.hostSession = net::HostSessions::forUri(session(), soup_message_get_uri(fetch.message));
  fetch.resolving = false;
  g_signal_connect(fetch.message, "network-event",
                   G_CALLBACK(+[](SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer data) {
                     // GIO tells "resolved" after a lookup that failed too: only what comes next says
                     // that the addresses came.
                     if (event != G_SOCKET_CLIENT_RESOLVED)
                       static_cast<Fetch*>(data)->resolving = event == G_SOCKET_CLIENT_RESOLVING;
                   }),
                   &fetch);
  if (ranged) {
    SoupMessageHeaders* headers = soup_message_get_request_headers(fetch.message);
    soup_message_headers_set_range(headers, goffset(fetch.position), fetch.stop >= 0 ? goffset(fetch.stop - 1) : -1);
  }
  GCancellable* cancellable = cancellableFor(fetch);
  if (cancellable == nullptr) return Outcome::flushing;
  GError* error = nullptr;
  Late reason = Late::no;
  {
    TimeLimit limit(cancellable, nextWait(fetch, reason));
    fetch.body = soup_session_send(fetch.hostSession, fetch.message, cancellable, &error);
  }
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  g_object_unref(cancellable);
  if (fetch.body != nullptr) return Outcome::ok;
  Outcome outcome = Outcome::failed;
  if (cancelled && isUnlocked(fetch)) {
    outcome = Outcome::flushing;
  } else {
    fetch.late = cancelled ? reason : Late::no;
    failSending(element, fetch, error);
  }
  g_clear_error(&error);
  return outcome;
}

// Sends the request for `url`, following redirections one at a time: each address it is sent
// to is held to what the first was held to (an http or https URL with a host), and never leads
// from https down to http. `url` becomes the address that answered.
Outcome send(GstElement* element, Fetch& fetch, std::string& url, bool ranged) {
  for (int redirections = 0;; ++redirections) {
    const Outcome outcome = sendOnce(element, fetch, url, ranged);
    if (outcome != Outcome::ok) return outcome;
    const guint status = soup_message_get_status(fetch.message);
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(fetch.message), "Location");
    if (!isFollowed(status) || location == nullptr) return Outcome::ok;
    if (redirections == kMostRedirections) {
      GST_ELEMENT_ERROR(element, RESOURCE, READ, ("Too many redirections"), ("more than %d", kMostRedirections));
      return Outcome::failed;
    }
    gchar* next = g_uri_resolve_relative(url.c_str(), location, G_URI_FLAGS_ENCODED, nullptr);
    const std::string target = next != nullptr ? next : "";
    g_free(next);
    if (target.empty() || net::httpUrlFault(target)) {
      refuseStreamRequest(element, AddressRefusal::address);
      return Outcome::failed;
    }
    if (net::isDowngrade(url, target)) {
      refuseStreamRequest(element, AddressRefusal::insecureRedirect);
      return Outcome::failed;
    }
    url = target;
  }
}

// Sends the request for the element's address from the reading position and reads enough to
// tell what the body is; a playlist, or anything the demuxer's downloader fetches, is read whole.
Outcome open(GstElement* element, Fetch& fetch) {
  std::string uri;
  {
    std::lock_guard<std::mutex> guard(fetch.lock);
    uri = fetch.uri;
  }
  const std::optional<std::string> address = httpAddressOf(uri);
  if (!address || net::httpUrlFault(*address)) {
    refuseStreamRequest(element, AddressRefusal::address);
    return Outcome::failed;
  }
  std::string url = *address;
  fetch.sent = g_get_monotonic_time();
  fetch.readingWhole = false;
  fetch.late = Late::no;
  const bool ranged = fetch.position > 0 || fetch.stop >= 0;
  const Outcome sent = send(element, fetch, url, ranged);
  if (sent != Outcome::ok) return sent;
  const guint status = soup_message_get_status(fetch.message);
  // A server that ignores the range sends the whole body: the position is found in it.
  const bool wholeForRange = ranged && status == SOUP_STATUS_OK;
  if (status != (ranged ? SOUP_STATUS_PARTIAL_CONTENT : SOUP_STATUS_OK) && !wholeForRange) {
    if (status == 404 || status == 410) {
      GST_ELEMENT_ERROR(element, RESOURCE, NOT_FOUND, ("Not found"), ("HTTP status %u", status));
    } else {
      GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server refused the request"), ("HTTP status %u", status));
    }
    return Outcome::failed;
  }
  SoupMessageHeaders* answer = soup_message_get_response_headers(fetch.message);
  goffset first = 0, last = 0, total = -1;
  if (status == SOUP_STATUS_PARTIAL_CONTENT && soup_message_headers_get_content_range(answer, &first, &last, &total) &&
      guint64(first) != fetch.position) {
    GST_ELEMENT_ERROR(element, RESOURCE, READ, ("The server answered with another range"),
                      ("asked from %" G_GUINT64_FORMAT ", given from %" G_GOFFSET_FORMAT, fetch.position, first));
    return Outcome::failed;
  }
  // Where the request ended up after redirections: relative addresses resolve against it.
  if (url != *address) {
    std::lock_guard<std::mutex> guard(fetch.lock);
    fetch.redirect = streamAddress(url);
  }
  const goffset length = soup_message_headers_get_content_length(answer);
  const bool plainLength = soup_message_headers_get_encoding(answer) == SOUP_ENCODING_CONTENT_LENGTH &&
                           soup_message_headers_get_one(answer, "Content-Encoding") == nullptr && length >= 0;
  if (status == SOUP_STATUS_PARTIAL_CONTENT && total >= 0)
    fetch.size = gint64(total);
  else if (plainLength)
    fetch.size = gint64(wholeForRange ? 0 : fetch.position) + length;
  if (wholeForRange) {
    fetch.rangesIgnored = true;
    GST_INFO_OBJECT(element, "the server ignores ranges: skipping %" G_GUINT64_FORMAT " bytes", fetch.position);
    const Outcome skipped = skipBody(element, fetch, fetch.position);
    if (skipped != Outcome::ok) return skipped;
  }

  std::string start;
  while (start.size() < std::min(kPlaylistTellBytes, leftOfRange(fetch, 0))) {
    gssize read = 0;
    const std::size_t room = std::min(kPlaylistTellBytes, leftOfRange(fetch, 0)) - start.size();
    const Outcome outcome = readBody(element, fetch, start, room, read);
    if (outcome != Outcome::ok) return outcome;
    if (read == 0) break;
  }
  // The demuxer's downloader (an element without a parent) keeps what it fetches whole.
  const bool playlist = looksLikePlaylist(start);
  if (!playlist && GST_OBJECT_PARENT(element) != nullptr) {
    fetch.pending = std::move(start);
    return Outcome::ok;
  }
  fetch.readingWhole = true;
  const Outcome outcome = readWhole(element, fetch, start);
  if (outcome != Outcome::ok) return outcome;
  if (playlist) {
    const std::stop_token stop = stopTokenOf(fetch);
    std::optional<std::string> rewritten = playlistForStream(start, stop);
    if (!rewritten) {
      if (stop.stop_requested()) return Outcome::flushing;
      // Read again to say why: that reading ends where the first did.
      refuseStreamRequest(element, playlistFault(start) == PlaylistFault::manySegments ? AddressRefusal::manySegments
                                                                                      : AddressRefusal::address);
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
    const std::size_t room = std::min(kPieceBytes, leftOfRange(fetch, 0));
    if (room == 0) return GST_FLOW_EOS;
    gssize read = 0;
    const Outcome outcome = readBody(element, fetch, piece, room, read);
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
  fetch.stopping.request_stop();
  return TRUE;
}

gboolean unlockStop(GstBaseSrc* source) {
  Fetch& fetch = fetchOf(source);
  std::lock_guard<std::mutex> guard(fetch.lock);
  fetch.unlocked = false;
  fetch.stopping = std::stop_source();
  return TRUE;
}

// Until a server answers a range with the whole body: that seek is still served (the position
// is found in the body), the next are not asked for.
gboolean isSeekable(GstBaseSrc* source) { return !fetchOf(source).rangesIgnored.load(); }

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
  fetch.rangesIgnored = false;
  return TRUE;
}

gboolean pluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, kStreamSourceElement, GST_RANK_PRIMARY, otv_stream_source_get_type());
}

}  // namespace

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

namespace {

enum Property : guint { kStallProperty = 1, kDocumentProperty };

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  platform::media::Fetch& fetch = *reinterpret_cast<OtvStreamSource*>(object)->fetch;
  if (id == kStallProperty)
    fetch.stallSeconds = g_value_get_uint(value);
  else if (id == kDocumentProperty)
    fetch.documentSeconds = g_value_get_uint(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  platform::media::Fetch& fetch = *reinterpret_cast<OtvStreamSource*>(object)->fetch;
  if (id == kStallProperty)
    g_value_set_uint(value, fetch.stallSeconds.load());
  else if (id == kDocumentProperty)
    g_value_set_uint(value, fetch.documentSeconds.load());
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

}  // namespace

static void otv_stream_source_finalize(GObject* object) {
  delete reinterpret_cast<OtvStreamSource*>(object)->fetch;
  G_OBJECT_CLASS(otv_stream_source_parent_class)->finalize(object);
}

static void otv_stream_source_class_init(OtvStreamSourceClass* klass) {
  using namespace platform::media;
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->finalize = &otv_stream_source_finalize;
  object->set_property = &setProperty;
  object->get_property = &getProperty;
  constexpr auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  g_object_class_install_property(
      object, kStallProperty,
      g_param_spec_uint(kStallTimeoutProperty, "Stall time-out", "Seconds a request waits for a byte of its server", 1,
                        3600, guint(kStreamStallSeconds), flags));
  g_object_class_install_property(
      object, kDocumentProperty,
      g_param_spec_uint(kDocumentTimeoutProperty, "Document time-out",
                        "Seconds a document read whole (a playlist, a key) may take from its request on", 1, 3600,
                        guint(kStreamDocumentSeconds), flags));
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
