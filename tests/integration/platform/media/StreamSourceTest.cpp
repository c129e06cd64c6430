// The player's stream source element on its own, in a pipeline of its own, against real servers
// on 127.0.0.1: how long it waits, what it makes of ranges and where it follows redirections.
#include "Platform/Media/StreamSource.h"

#include <gio/gio.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerAddressGuard.h"
#include "support/SelfSignedCertificate.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {
namespace {

using platform::media::addressRefusalText;

constexpr guint kStallSeconds = 2;
constexpr double kGiveUpSeconds = 20;

// Sends `pieces` pieces of `piece` on `message`, one every `intervalMs`, then ends the body, or
// with `hold`, keeps the connection open and sends nothing more. Runs on the server's thread.
void pace(SoupServerMessage* message, const std::string& contentType, std::string piece, int pieces, guint intervalMs,
          bool hold) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(headers, contentType.c_str(), nullptr);
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer) {
                     g_object_set_data(G_OBJECT(finished), "otv-finished", GINT_TO_POINTER(1));
                   }),
                   nullptr);
  struct Pacer {
    SoupServerMessage* message;
    std::string piece;
    int left;
    bool hold;
  };
  auto* pacer = new Pacer{SOUP_SERVER_MESSAGE(g_object_ref(message)), std::move(piece), pieces, hold};
  soup_server_message_pause(message);
  GSource* timer = g_timeout_source_new(intervalMs);
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        auto* pacer = static_cast<Pacer*>(data);
        if (g_object_get_data(G_OBJECT(pacer->message), "otv-finished") != nullptr) return G_SOURCE_REMOVE;
        SoupMessageBody* body = soup_server_message_get_response_body(pacer->message);
        if (pacer->left > 0) {
          --pacer->left;
          soup_message_body_append(body, SOUP_MEMORY_COPY, pacer->piece.data(), pacer->piece.size());
          soup_server_message_unpause(pacer->message);
          return G_SOURCE_CONTINUE;
        }
        if (pacer->hold) return G_SOURCE_REMOVE;
        soup_message_body_complete(body);
        soup_server_message_unpause(pacer->message);
        return G_SOURCE_REMOVE;
      },
      pacer,
      [](gpointer data) {
        auto* pacer = static_cast<Pacer*>(data);
        g_object_unref(pacer->message);
        delete pacer;
      });
  g_source_attach(timer, g_main_context_get_thread_default());
  g_source_unref(timer);
}

// What the element gave its pipeline, and how it ended.
struct Fetched {
  std::string bytes;
  bool ended = false;                  // at the end of the stream
  std::optional<std::string> refusal;  // an address refusal
  std::optional<std::string> debug;    // any other error's details
  double seconds = 0;                  // until it ended or failed
};

// Runs `address` (under the stream scheme) through the element into an appsink, from `from` to
// `to` (a byte range, -1: to the end) when asked, with the element's stall limit at
// kStallSeconds and its document limit at `documentSeconds`.
Fetched fetchThrough(const std::string& address, gint64 from = -1, gint64 to = -1,
                     guint documentSeconds = platform::media::kStreamDocumentSeconds) {
  Fetched fetched;
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* source = gst_element_make_from_uri(GST_URI_SRC, address.c_str(), nullptr, nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (source == nullptr || sink == nullptr) {
    fetched.debug = "no element";
    return fetched;
  }
  g_object_set(source, platform::media::kStallTimeoutProperty, kStallSeconds, platform::media::kDocumentTimeoutProperty,
               documentSeconds, nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
  gst_element_link(source, sink);
  if (from >= 0) {
    gst_element_set_state(pipeline, GST_STATE_READY);
    gst_element_send_event(source, gst_event_new_seek(1.0, GST_FORMAT_BYTES, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                                      from, GST_SEEK_TYPE_SET, to));
  }
  const gint64 began = g_get_monotonic_time();
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  while (!fetched.ended && !fetched.refusal && !fetched.debug &&
         g_get_monotonic_time() - began < gint64(kGiveUpSeconds * G_USEC_PER_SEC)) {
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_MSECOND)) {
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        fetched.bytes.append(reinterpret_cast<const char*>(map.data), map.size);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
    }
    while (GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        // A source that fails ends its stream as well.
        fetched.ended = !fetched.refusal && !fetched.debug;
      } else if (!fetched.refusal && !fetched.debug) {
        GError* error = nullptr;
        gchar* details = nullptr;
        gst_message_parse_error(message, &error, &details);
        fetched.refusal = addressRefusalText(error);
        // The details' last line, without the place GStreamer puts before it.
        const std::string said = details != nullptr ? details : error->message;
        if (!fetched.refusal) fetched.debug = said.substr(said.rfind('\n') + 1);
        g_clear_error(&error);
        g_free(details);
      }
      gst_message_unref(message);
    }
  }
  // Samples still queued after the end.
  while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0)) {
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      fetched.bytes.append(reinterpret_cast<const char*>(map.data), map.size);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }
  fetched.seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return fetched;
}

// The bytes 0, 1, ... 255, 0, 1, ... for `size` bytes: any slice tells where it came from.
std::string counting(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i % 251);
  return bytes;
}

class StreamSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    // GStreamer is part of the platform: its absence is a fault, not this machine's.
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr) && platform::media::registerStreamSource())
        << "GStreamer did not start, or the stream source did not register";
    ASSERT_EQ(server_.problem(), "");
  }

  std::string address(const std::string& path) const {
    return "otv+http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  const std::string body_ = counting(1024 * 1024 + 17);
  ThreadedHttpServer server_{"stream-source",
                             [this](SoupServerMessage* message, const std::string& path) { answer(message, path); }};

 private:
  void answer(SoupServerMessage* message, const std::string& path) {
    const std::string piece(16 * 1024, 's');
    // 6 s of a live stream at its own pace, three times the stall limit.
    if (path == "/paced.ts") return pace(message, "video/mp2t", piece, 24, 250, false);
    // A stream that stops sending and holds its connection.
    if (path == "/stalled.ts") return pace(message, "video/mp2t", piece, 2, 100, true);
    // A playlist that comes a line at a time, for 6 s.
    if (path == "/dribbled.m3u8") {
      return pace(message, "application/vnd.apple.mpegurl", "#EXTM3U\n#EXTINF:2,\nsegment.ts\n", 24, 250, false);
    }
    // The body in one answer: honouring a range (libsoup's server does), or ignoring it.
    if (path == "/ranged.bin") return ThreadedHttpServer::respond(message, "application/octet-stream", body_);
    if (path == "/unranged.bin") {
      soup_message_headers_remove(soup_server_message_get_request_headers(message), "Range");
      return ThreadedHttpServer::respond(message, "application/octet-stream", body_);
    }
    ThreadedHttpServer::respondStatus(message, SOUP_STATUS_NOT_FOUND);
  }
};

// Before, every wait of one response counted towards one 30 s budget: a live stream sent at its
// own pace was cut once it had flowed for 30 s. The limit is on a stall now; only a body kept
// whole (a playlist) has a deadline for all of it.
TEST_F(StreamSourceTest, AStreamFlowingAtItsOwnPacePlaysOnWhileAStallOrALatePlaylistFails) {
  const Fetched paced = fetchThrough(address("/paced.ts"));
  EXPECT_TRUE(paced.ended) << paced.debug.value_or("no error");
  EXPECT_EQ(paced.bytes.size(), 24u * 16 * 1024);
  EXPECT_GT(paced.seconds, 2.0 * kStallSeconds) << "it flowed well past the stall limit";

  const Fetched stalled = fetchThrough(address("/stalled.ts"));
  EXPECT_FALSE(stalled.ended);
  EXPECT_EQ(stalled.debug.value_or("none"), "reading: nothing came for 2 s");
  EXPECT_EQ(stalled.bytes.size(), 2u * 16 * 1024) << "what came before the stall was passed on";

  const Fetched dribbled = fetchThrough(address("/dribbled.m3u8"), -1, -1, kStallSeconds);
  EXPECT_FALSE(dribbled.ended);
  EXPECT_EQ(dribbled.debug.value_or("none"), "reading: the document did not come whole within 2 s");
  EXPECT_EQ(dribbled.bytes, "") << "a playlist goes on only whole";
}

// A server that ignores Range answers 200 with the whole body; before, that failed the request
// ("The server refused the request") after any seek.
TEST_F(StreamSourceTest, ARangeIsServedFromTheWholeBodyOfAServerThatIgnoresRanges) {
  struct Case {
    const char* what;
    gint64 from;
    gint64 to;
  };
  for (const char* path : {"/ranged.bin", "/unranged.bin"}) {
    for (const Case& c : {Case{"from the middle to the end", 700001, -1}, Case{"a slice", 65537, 300000},
                          Case{"from the start to a point", 0, 1000}}) {
      SCOPED_TRACE(std::string(path) + ": " + c.what);
      const Fetched fetched = fetchThrough(address(path), c.from, c.to);
      EXPECT_TRUE(fetched.ended) << fetched.debug.value_or("no error");
      const std::size_t length = c.to < 0 ? std::string::npos : std::size_t(c.to - c.from);
      EXPECT_TRUE(fetched.bytes == body_.substr(std::size_t(c.from), length))
          << fetched.bytes.size() << " bytes, not the range asked for";
    }
  }
}

// Redirections are followed by the element itself, each checked as the first address is: none
// may lead from https to plain http. Before, libsoup followed them all and only the last address
// was looked at (http or https).
TEST(StreamSourceRedirectTest, ARedirectionFromHttpsToHttpIsRefusedAtEveryStep) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr) && platform::media::registerStreamSource())
      << "GStreamer did not start, or the stream source did not register";
  const SelfSignedCertificate certificate;
  std::string problem;
  GTlsCertificate* tls = certificate.tlsCertificate(problem);
  ASSERT_NE(tls, nullptr) << problem;
  GError* error = nullptr;
  // The test's own authority: the stream source's session takes the process's default
  // database, and nothing else in this program speaks TLS.
  GTlsDatabase* trusted = g_tls_file_database_new(certificate.certificate().c_str(), &error);
  ASSERT_NE(trusted, nullptr) << error->message;
  GTlsDatabase* system = g_tls_backend_get_default_database(g_tls_backend_get_default());
  g_tls_backend_set_default_database(g_tls_backend_get_default(), trusted);
  g_object_unref(trusted);
  // The cases after this one in the program trust the system's authorities again.
  const std::unique_ptr<GTlsDatabase, void (*)(GTlsDatabase*)> restore(system, [](GTlsDatabase* database) {
    g_tls_backend_set_default_database(g_tls_backend_get_default(), database);
    if (database) g_object_unref(database);
  });

  // Both servers answer the same paths, each with its own bytes.
  std::string plainBase, secureBase;
  const auto answer = [&](SoupServerMessage* message, const std::string& path, const char* bytes) {
    if (path == "/media.bin") return ThreadedHttpServer::respond(message, "application/octet-stream", bytes);
    const auto redirect = [&](const std::string& to) {
      soup_server_message_set_redirect(message, SOUP_STATUS_FOUND, to.c_str());
    };
    if (path == "/to-https") return redirect(secureBase + "/media.bin");
    if (path == "/to-http") return redirect(plainBase + "/media.bin");
    if (path == "/relative-hop-to-http") return redirect("/to-http");
    if (path == "/to-file") return redirect("file:///etc/hostname");
    if (path == "/loop") return redirect("/loop");
    ThreadedHttpServer::respondStatus(message, SOUP_STATUS_NOT_FOUND);
  };
  ThreadedHttpServer plain(
      "plain", [&](SoupServerMessage* message, const std::string& path) { answer(message, path, "plain bytes"); });
  ThreadedHttpServer secure(
      "secure", [&](SoupServerMessage* message, const std::string& path) { answer(message, path, "tls bytes"); }, tls);
  g_object_unref(tls);
  plainBase = "http://127.0.0.1:" + std::to_string(plain.port());
  secureBase = "https://127.0.0.1:" + std::to_string(secure.port());
  ASSERT_EQ(plain.problem(), "");
  ASSERT_EQ(secure.problem(), "");

  struct Case {
    const char* what;
    std::string address;
    std::string bytes;  // what comes through, or empty
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"https to https", "otv+" + secureBase + "/to-https", "tls bytes", ""},
      {"http to https", "otv+" + plainBase + "/to-https", "tls bytes", ""},
      {"http to http", "otv+" + plainBase + "/to-http", "plain bytes", ""},
      {"https to http", "otv+" + secureBase + "/to-http", "", "refused a redirection from https to http"},
      {"https to https to http", "otv+" + secureBase + "/relative-hop-to-http", "",
       "refused a redirection from https to http"},
      {"https to a file", "otv+" + secureBase + "/to-file", "", "refused a stream address: not http or https"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fetched fetched = fetchThrough(c.address);
    EXPECT_EQ(fetched.bytes, c.bytes);
    EXPECT_EQ(fetched.refusal.value_or(""), c.refusal) << fetched.debug.value_or("no other error");
  }
  const Fetched looping = fetchThrough("otv+" + secureBase + "/loop");
  EXPECT_EQ(looping.debug.value_or("none"), "more than 20");
}

}  // namespace
}  // namespace otvtest
