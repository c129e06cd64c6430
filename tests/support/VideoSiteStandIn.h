#pragma once

#include <map>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GHashTable GHashTable;
typedef struct _GThread GThread;
typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace otvtest {

/// Stands in for the video service on 127.0.0.1 at a free port: "/iframe_api" is a small iframe
/// API (tests/fixtures/web/iframe_api.js) whose players show a <video> element, and
/// "/videos/clip.webm" a 5 s 640x360 VP8 clip (a ball moving over blue); any other path answers
/// 404. "/embed/<id>" answers a plain page, for pages the player may open inside the web view.
///
/// It runs on a thread and main context of its own, so it answers whatever the test's main
/// thread does. Construction returns once it listens (or failed to: see `problem`);
/// destruction stops the thread.
class VideoSiteStandIn {
 public:
  static constexpr const char* kVideoId = "clip";
  static constexpr int kVideoWidth = 640;
  static constexpr int kVideoHeight = 360;
  static constexpr double kVideoSeconds = 5;

  VideoSiteStandIn();
  ~VideoSiteStandIn();
  VideoSiteStandIn(const VideoSiteStandIn&) = delete;
  VideoSiteStandIn& operator=(const VideoSiteStandIn&) = delete;

  /// "http://127.0.0.1:<port>" (no trailing "/").
  std::string origin() const;
  /// The stand-in iframe API's address.
  std::string iframeApiUrl() const { return origin() + "/iframe_api"; }
  /// Why the stand-in cannot serve (a fixture unreadable, no port), or empty.
  const std::string& problem() const { return problem_; }

 private:
  struct File {
    std::string contentType;
    std::string body;
  };

  std::string readFixture(const std::string& name);
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self);
  static void* serve(void* self);

  std::map<std::string, File> files_;
  std::string problem_;
  int port_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GThread* thread_ = nullptr;
  SoupServer* server_ = nullptr;
};

}  // namespace otvtest
