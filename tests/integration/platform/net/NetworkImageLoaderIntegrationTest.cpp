/*
 * Tests NetworkImageLoader end to end against a libsoup HTTP or HTTPS server that runs on loopback
 * inside the test process and is driven by a GLibRunLoop installed as the RunLoop service.
 * ImageServer answers each path from a table of canned Responses that tests fill before loading.
 * It counts every request per path, so tests can check afterwards what reached the network. The
 * fixture's load starts setImage and spins the loop until the completion callback fills an
 * Outcome. The tests cover decoding, redirects, caching, refusals, cancellation by a later
 * request, a whole-download deadline and https-to-http redirects.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/ImageLoaderError.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Net/SoupImageDownloader.h"
#include "Platform/Runtime/GLibRunLoop.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/ImageView.h"
#include "support/EncodedImages.h"
#include "support/SelfSignedCertificate.h"

namespace otvtest {

using platform::foundation::Url;
using platform::net::ImageLoaderError;
using platform::net::NetworkImageLoader;
using platform::net::SoupImageDownloader;
using platform::runtime::Error;
using platform::runtime::GLibRunLoop;
using platform::runtime::LogCapture;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::ui::Image;
using platform::ui::ImageView;

namespace {

// 64 KiB, given to the fixture's loader as its download limit; bodies padded to one byte over it
// (65537 bytes) must be refused, while 32 KiB bodies pass.
constexpr std::int64_t kDownloadCap = 64 * 1024;

// An HTTP server on 127.0.0.1 (a free port) in this process, on the main context.
class ImageServer {
 public:
  // One canned answer; the handler applies the status, Location, chunking, delay and trickle
  // settings in turn before sending.
  struct Response {
    unsigned status = 200;
    std::vector<std::uint8_t> body;
    // Chunked bodies go out with no announced length, so the client only learns the size while
    // reading.
    bool chunked = false;
    std::optional<std::string> location;
    // The reply is fully prepared and then held back this long, so only its sending is delayed.
    double delaySeconds = 0;
    /// When set, the body goes out one byte at a time, one every this many seconds.
    double tricklePerByteSeconds = 0;
  };
  // A 200 answer; the helper used for images that should load.
  static Response ok(std::vector<std::uint8_t> body, bool chunked = false, double delaySeconds = 0) {
    Response response;
    response.body = std::move(body);
    response.chunked = chunked;
    response.delaySeconds = delaySeconds;
    return response;
  }
  // Any status, with an optional body and Location header, for errors and redirects.
  static Response status(unsigned code, std::vector<std::uint8_t> body = {}, std::optional<std::string> location = {}) {
    Response response;
    response.status = code;
    response.body = std::move(body);
    response.location = std::move(location);
    return response;
  }

  /// Plain http, or https with `certificate` (a SelfSignedCertificate) when given.
  explicit ImageServer(const SelfSignedCertificate* certificate = nullptr)
      : server_(soup_server_new(nullptr, nullptr)), scheme_(certificate ? "https" : "http") {
    // The server is switched to TLS only when a certificate is given and could be loaded; the
    // local reference is dropped once it is handed to the server.
    if (certificate) {
      std::string problem;
      GTlsCertificate* tls = certificate->tlsCertificate(problem);
      EXPECT_NE(tls, nullptr) << problem;
      if (tls) {
        soup_server_set_tls_certificate(server_, tls);
        g_object_unref(tls);
      }
    }
    // A null path registers one handler for every path, with this object as user data; the
    // destructor disconnects the server before the object goes away.
    soup_server_add_handler(server_, nullptr, &ImageServer::handle, this, nullptr);
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port, which is then read back from the server's URIs.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    soup_server_listen(server_, address,
                       scheme_ == "https" ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~ImageServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string url(const std::string& path) const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path; }
  std::map<std::string, Response> routes;
  // Keyed by path without the query string and counted before the route lookup, so 404s and
  // queried URLs are counted too.
  std::map<std::string, int> hits;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<ImageServer*>(data);
    self->hits[path]++;
    auto it = self->routes.find(path);
    if (it == self->routes.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    const Response& response = it->second;
    soup_server_message_set_status(message, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (response.location) soup_message_headers_replace(headers, "Location", response.location->c_str());
    // A trickled reply takes over sending completely, so chunking and delay settings are not
    // applied to it.
    if (response.tricklePerByteSeconds > 0) {
      trickle(message, response);
      return;
    }
    if (response.chunked) soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    if (!response.body.empty()) {
      soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                               response.body.data(), response.body.size());
    }
    // A chunked body needs an explicit end mark; an unchunked one is sent with its length taken
    // from the appended bytes.
    if (response.chunked) soup_message_body_complete(soup_server_message_get_response_body(message));
    if (response.delaySeconds > 0) {
      // The extra reference keeps the paused message alive until the timer unpauses it; for
      // example, 0.5 s becomes a 500 ms timeout.
      soup_server_message_pause(message);
      g_object_ref(message);
      g_timeout_add(static_cast<guint>(response.delaySeconds * 1000), [](gpointer held) -> gboolean {
        auto* paused = static_cast<SoupServerMessage*>(held);
        soup_server_message_unpause(paused);
        g_object_unref(paused);
        return G_SOURCE_REMOVE;
      }, message);
    }
  }

  // Sends the body a byte at a time until it ends or the client goes.
  static void trickle(SoupServerMessage* message, const Response& response) {
    // Per-reply state owned by the timeout source. The body is copied out of the route table, and
    // sent indexes the next byte to write.
    struct Trickle {
      SoupServerMessage* message;
      std::vector<std::uint8_t> body;
      std::size_t sent = 0;
      bool gone = false;
    };
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
    auto* state = new Trickle{SOUP_SERVER_MESSAGE(g_object_ref(message)), response.body};
    // When the client goes away, the flag stops the timer from writing to a finished message.
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                       static_cast<Trickle*>(data)->gone = true;
                     }),
                     state);
    // Once paused, libsoup waits for more body; each tick appends a byte and unpauses to let it
    // out.
    soup_server_message_pause(message);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(response.tricklePerByteSeconds * 1000),
        [](gpointer data) -> gboolean {
          auto* state = static_cast<Trickle*>(data);
          if (state->gone) return G_SOURCE_REMOVE;
          SoupMessageBody* body = soup_server_message_get_response_body(state->message);
          // A body of n bytes takes n+1 ticks: n single-byte chunks, then a tick that completes
          // the body.
          const bool last = state->sent == state->body.size();
          if (last) {
            soup_message_body_complete(body);
          } else {
            soup_message_body_append(body, SOUP_MEMORY_COPY, &state->body[state->sent++], 1);
          }
          soup_server_message_unpause(state->message);
          return last ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        state,
        [](gpointer data) {
          auto* state = static_cast<Trickle*>(data);
          g_signal_handlers_disconnect_by_data(state->message, state);
          g_object_unref(state->message);
          delete state;
        });
  }

  SoupServer* server_;
  std::string scheme_;
  int port_ = 0;
};

// done distinguishes "no callback yet" from a callback that brought neither image nor error.
struct Outcome {
  bool done = false;
  std::optional<Image> image;
  std::optional<Error> error;
};

class NetworkImageLoaderIntegration : public testing::Test {
 protected:
  // Every test starts with a loader whose downloads are capped at kDownloadCap; some tests swap in
  // their own loader.
  NetworkImageLoaderIntegration() {
    NetworkImageLoader::Limits limits;
    limits.maxDownloadBytes = kDownloadCap;
    loader = std::make_unique<NetworkImageLoader>(nullptr, limits);
  }

  // Captures outcome by reference and blocks on the loop until the callback sets done, or until 20
  // s pass, which fails the test.
  Outcome load(const std::string& path, const std::shared_ptr<ImageView>& target) {
    Outcome outcome;
    loader->setImage(target, Url::parse(server.url(path)), [&](std::optional<Image> image, std::optional<Error> error) {
      outcome.done = true;
      outcome.image = std::move(image);
      outcome.error = std::move(error);
    });
    EXPECT_TRUE(loop->runUntil([&] { return outcome.done; }, 20.0)) << path;
    return outcome;
  }

  // Declared first so the run loop and its service registration exist before the server and loader
  // are built, and outlive them.
  std::shared_ptr<GLibRunLoop> loop = std::make_shared<GLibRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  ImageServer server;
  std::unique_ptr<NetworkImageLoader> loader;
  std::shared_ptr<ImageView> view = std::make_shared<ImageView>();
};

}  // namespace

TEST_F(NetworkImageLoaderIntegration, LoadsEachFormatFollowsRedirectsAndCachesByUrl) {
  // Each image is 4 pixels wide with a red first pixel; the GIF is sent chunked.
  server.routes["/a.png"] = ImageServer::ok(redBlue("png"));
  server.routes["/a.jpg"] = ImageServer::ok(redBlue("jpeg"));
  server.routes["/a.gif"] = ImageServer::ok(twoFrameGif(), true);
  server.routes["/moved"] = ImageServer::status(302, {}, server.url("/a.png"));
  for (const char* path : {"/a.png", "/a.jpg", "/a.gif", "/moved"}) {
    Outcome outcome = load(path, view);
    ASSERT_TRUE(outcome.image) << path << ": " << (outcome.error ? outcome.error->description() : "");
    EXPECT_EQ(view->image(), outcome.image) << path;
    EXPECT_EQ(outcome.image->pixelWidth(), 4) << path;
    EXPECT_GE(outcome.image->pixelAt(0, 0)->red, 240) << path;
  }
  // From the cache now: no second hit on the server.
  load("/a.png", std::make_shared<ImageView>());
  EXPECT_EQ(server.hits["/a.png"], 2) << "one direct load and one through the redirect";
}

TEST_F(NetworkImageLoaderIntegration, RefusesOversizedBodiesErrorStatusesAndHugeImages) {
  // A valid PNG followed by zeros up to 65537 bytes, so only its size is wrong.
  std::vector<std::uint8_t> oversized = redBlue("png");
  oversized.resize(kDownloadCap + 1, 0);
  // The header claims 40000 by 40000 pixels (1.6 billion), but the body is padded only to 32 KiB.
  // The download fits under the cap, and the decode step is what refuses it.
  std::vector<std::uint8_t> hugeImage = pngHeader(40000, 40000);
  hugeImage.resize(32 * 1024, 0);
  server.routes["/announced-too-big.png"] = ImageServer::ok(oversized);
  server.routes["/chunked-too-big.png"] = ImageServer::ok(oversized, true);
  // A valid image under an error status must still fail.
  server.routes["/gone.png"] = ImageServer::status(410, redBlue("png"));
  server.routes["/huge.png"] = ImageServer::ok(hugeImage, true);
  server.routes["/to-file"] = ImageServer::status(302, {}, "file:///etc/hostname");
  struct Case {
    const char* path;
    ImageLoaderError expected;
  } cases[] = {
      {"/announced-too-big.png", ImageLoaderError::downloadFailed},
      {"/chunked-too-big.png", ImageLoaderError::downloadFailed},
      {"/gone.png", ImageLoaderError::downloadFailed},
      {"/missing.png", ImageLoaderError::downloadFailed},
      {"/huge.png", ImageLoaderError::undecodable},
      {"/to-file", ImageLoaderError::downloadFailed},
  };
  for (const Case& c : cases) {
    Outcome outcome = load(c.path, view);
    EXPECT_FALSE(outcome.image) << c.path;
    // The fixture's view starts empty in each test, and no failure may put an image into it.
    EXPECT_FALSE(view->image()) << c.path;
    ASSERT_TRUE(outcome.error) << c.path;
    EXPECT_EQ(outcome.error->as<ImageLoaderError>(), c.expected) << c.path << ": " << outcome.error->description();
  }
}

TEST_F(NetworkImageLoaderIntegration, ASlowEarlierImageNeverReplacesALaterOne) {
  server.routes["/slow.png"] = ImageServer::ok(redBlue("png"), false, 0.5);
  server.routes["/fast.gif"] = ImageServer::ok(twoFrameGif());
  Outcome slow;
  // The slow request's image is ignored; only the error matters, since the later request on the
  // same view should cancel it.
  loader->setImage(view, Url::parse(server.url("/slow.png")), [&](std::optional<Image>, std::optional<Error> error) {
    slow.done = true;
    slow.error = std::move(error);
  });
  Outcome fast = load("/fast.gif", view);
  ASSERT_TRUE(fast.image);
  // By the time the fast load finishes, the slow callback has already run, with a cancellation
  // error.
  EXPECT_TRUE(slow.done && slow.error && slow.error->isCancellation());
  // Give the slow response time to arrive had it not been cancelled.
  loop->runUntil([] { return false; }, 0.8);
  EXPECT_EQ(view->image(), fast.image);
}

TEST_F(NetworkImageLoaderIntegration, APictureSentSlowlyEndsByItsDeadline) {
  // One byte every 0.2 s keeps the connection busy, so only a deadline on the whole download ends it.
  ImageServer::Response slow = ImageServer::ok(busy("png", 64, 64));
  // At 0.2 s per byte, the connection never sits idle long enough for an inactivity time-out.
  slow.tricklePerByteSeconds = 0.2;
  server.routes["/slow.png"] = slow;
  loader = std::make_unique<NetworkImageLoader>(std::make_shared<SoupImageDownloader>(30, 1.0),
                                                NetworkImageLoader::Limits{});
  const double start = loop->now();
  // Collects the log lines emitted from here on, for comparison with the single expected line.
  LogCapture log;
  Outcome outcome = load("/slow.png", view);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Image loader: could not download " + server.url("/slow.png") +
                                                  ": no complete image within 1 s"});
  // Measured on the loop's clock, so the whole trickle is known to have been cut short.
  EXPECT_LT(loop->now() - start, 5.0);
  EXPECT_FALSE(outcome.image);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->as<ImageLoaderError>(), ImageLoaderError::downloadFailed) << outcome.error->description();
  EXPECT_NE(outcome.error->description().find("within 1 s"), std::string::npos) << outcome.error->description();
}

// A picture asked for over https never comes from plain http, whatever the server redirects to:
// the download fails with a console line, the http server is never asked, and the loader says
// why on a line of its own. An https hop is followed.
TEST_F(NetworkImageLoaderIntegration, ARedirectFromHttpsToPlainHttpIsRefused) {
  const SelfSignedCertificate certificate;
  ASSERT_TRUE(certificate.made()) << "openssl could not make a certificate";
  // A second server on its own port and with its own routes and hit counts, alongside the
  // fixture's plain http server.
  ImageServer secure(&certificate);
  server.routes["/a.png"] = ImageServer::ok(redBlue("png"));
  secure.routes["/a.png"] = ImageServer::ok(redBlue("png"));
  secure.routes["/over-tls"] = ImageServer::status(302, {}, secure.url("/a.png"));
  // The downloader is given the test certificate, so the self-signed https server is accepted and
  // only the redirect rule can cause refusals.
  loader = std::make_unique<NetworkImageLoader>(
      std::make_shared<SoupImageDownloader>(30, 30.0, certificate.certificate()), NetworkImageLoader::Limits{});
  // Takes a full URL because the cases mix both servers.
  auto loadFrom = [&](const std::string& url) {
    Outcome outcome;
    loader->setImage(view, Url::parse(url), [&](std::optional<Image> image, std::optional<Error> error) {
      outcome.done = true;
      outcome.image = std::move(image);
      outcome.error = std::move(error);
    });
    EXPECT_TRUE(loop->runUntil([&] { return outcome.done; }, 20.0)) << url;
    return outcome;
  };
  ASSERT_TRUE(loadFrom(secure.url("/over-tls")).image) << "https to https is followed";

  for (unsigned status : {301u, 302u, 303u, 307u, 308u}) {
    const std::string path = "/down-" + std::to_string(status);
    // The target carries a query string, but the expected refusal line shows the http URL without
    // it.
    secure.routes[path] = ImageServer::status(status, {}, server.url("/a.png?token=secret"));
    // Cleared so that each case goes to the network rather than being answered from an earlier
    // load.
    loader->clearCache();
    LogCapture log;
    Outcome outcome = loadFrom(secure.url(path));
    EXPECT_FALSE(outcome.image) << status;
    ASSERT_TRUE(outcome.error) << status;
    EXPECT_EQ(outcome.error->as<ImageLoaderError>(), ImageLoaderError::downloadFailed) << status;
    const std::string refusal =
        "redirect from https to plain http refused (" + secure.url(path) + " -> " + server.url("/a.png") + ")";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Image loader: could not download " + secure.url(path) + ": " + refusal})
        << status;
  }
  // Hits are counted by path regardless of query, so zero means no request of any form reached the
  // http server.
  EXPECT_EQ(server.hits["/a.png"], 0) << "nothing was fetched over http";
}

}  // namespace otvtest
