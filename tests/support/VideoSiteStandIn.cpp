#include "support/VideoSiteStandIn.h"

#include <libsoup/soup.h>

#include "Platform/Foundation/FileReading.h"

namespace otvtest {

std::string VideoSiteStandIn::readFixture(const std::string& name) {
  std::string error;
  auto text = platform::foundation::readWholeFile(std::string(OTV_TEST_FIXTURES_DIR) + "/web/" + name, &error);
  if (!text) problem_ = "cannot read the web fixture " + name + ": " + error;
  return text.value_or("");
}

VideoSiteStandIn::VideoSiteStandIn() {
  files_["/iframe_api"] = File{"text/javascript", readFixture("iframe_api.js")};
  files_["/videos/clip.webm"] = File{"video/webm", readFixture("clip.webm")};
  files_["/embed/clip"] = File{"text/html", "<!DOCTYPE html><html><body>embed</body></html>"};
  // The files are only read from the server's thread once they are all in place.
  server_ = std::make_unique<ThreadedHttpServer>(
      "video-site-stand-in", [this](SoupServerMessage* message, const std::string& path) {
        auto found = files_.find(path);
        if (found == files_.end()) {
          ThreadedHttpServer::respondStatus(message, SOUP_STATUS_NOT_FOUND);
        } else {
          ThreadedHttpServer::respond(message, found->second.contentType, found->second.body);
        }
      });
}

}  // namespace otvtest
