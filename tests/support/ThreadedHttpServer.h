#pragma once

#include <functional>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GHashTable GHashTable;
typedef struct _GThread GThread;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GTlsCertificate GTlsCertificate;

namespace otvtest {

/// A libsoup HTTP server on 127.0.0.1 at a free port, running on a thread and main context of
/// its own, so it answers whatever the test's main thread does (a blocking wait, a loop that does
/// not run). Construction returns once it listens (or failed to: see `problem`); destruction
/// stops the thread and closes every connection. `handler` runs on the server's thread for every
/// request, with the request's path. Given a certificate (with its key), it speaks https only.
class ThreadedHttpServer {
 public:
  using Handler = std::function<void(SoupServerMessage* message, const std::string& path)>;

  ThreadedHttpServer(const char* threadName, Handler handler, GTlsCertificate* certificate = nullptr);
  ~ThreadedHttpServer();
  ThreadedHttpServer(const ThreadedHttpServer&) = delete;
  ThreadedHttpServer& operator=(const ThreadedHttpServer&) = delete;

  int port() const { return port_; }
  /// Why the server does not listen, or empty.
  const std::string& problem() const { return problem_; }

  /// Answers `message` with `body` of `contentType` (GET and HEAD; 405 for other methods).
  static void respond(SoupServerMessage* message, const std::string& contentType, const std::string& body);
  /// Answers `message` with a bare status.
  static void respondStatus(SoupServerMessage* message, unsigned status);
  /// Answers a playlist that comes slowly: "#EXTM3U" at once, then one segment's line every 50 ms
  /// for a minute (chunked), or until the client goes. Call from the server's handler.
  static void respondDribbling(SoupServerMessage* message);

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self);
  static void* serve(void* self);

  Handler handler_;
  std::string problem_;
  int port_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GThread* thread_ = nullptr;
  SoupServer* server_ = nullptr;
};

}  // namespace otvtest
