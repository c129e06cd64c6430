#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "Platform/UI/Image.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {

/// Stands in for the video service on 127.0.0.1 at a free port: "/iframe_api" is a small iframe
/// API (tests/fixtures/web/iframe_api.js) whose players show a <video> element, and
/// "/videos/clip.webm" a 5 s 640x360 VP8 clip (a ball moving over blue); "/embed/clip" is a plain
/// page; any other path answers 404. It answers from a thread of its own (ThreadedHttpServer).
class VideoSiteStandIn {
 public:
  static constexpr const char* kVideoId = "clip";
  static constexpr int kVideoWidth = 640;
  static constexpr int kVideoHeight = 360;
  static constexpr double kVideoSeconds = 5;

  /// Whether `pixel` is the clip's blue background (0x2060c0), give or take the codec's error.
  static bool isClipBackground(const platform::ui::Pixel& pixel) {
    return std::abs(pixel.red - 0x20) < 40 && std::abs(pixel.green - 0x60) < 40 && std::abs(pixel.blue - 0xc0) < 40;
  }

  VideoSiteStandIn();

  /// "http://127.0.0.1:<port>" (no trailing "/").
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }
  /// The stand-in iframe API's address.
  std::string iframeApiUrl() const { return origin() + "/iframe_api"; }
  /// Why the stand-in cannot serve (a fixture unreadable, no port), or empty.
  std::string problem() const { return problem_.empty() ? server_->problem() : problem_; }

 private:
  struct File {
    std::string contentType;
    std::string body;
  };

  std::string readFixture(const std::string& name);

  std::map<std::string, File> files_;
  std::string problem_;
  std::unique_ptr<ThreadedHttpServer> server_;
};

}  // namespace otvtest
