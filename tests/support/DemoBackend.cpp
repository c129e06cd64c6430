#include "support/DemoBackend.h"

#include <libsoup/soup.h>

#include <stdexcept>

namespace otvtest {

DemoBackend::DemoBackend(double seconds) {
  process_ = std::make_unique<PeerProcess>(std::vector<std::string>{
      "python3", "-u", std::string(OTV_DEMO_BACKEND), "--port", "0", "--settings-dir", settingsFolder(),
      "--media", OTV_DEMO_MEDIA});
  const std::string ready = "backend: ready ";
  auto line = waitForLine(ready, seconds);
  if (!line) throw std::runtime_error("the demo backend did not get ready");
  const auto addresses = platform::foundation::Json::parse(line->substr(ready.size()), nullptr, false);
  if (!addresses.is_object()) throw std::runtime_error("the demo backend's ready line is not JSON: " + *line);
  apiUrl_ = addresses.value("api", "");
  databaseUrl_ = addresses.value("database", "");
  collectorUrl_ = addresses.value("collector", "");
}

const std::vector<std::string>& DemoBackend::lines() {
  while (auto line = process_->readLine(0)) lines_.push_back(*line);
  return lines_;
}

std::optional<std::string> DemoBackend::waitForLine(const std::string& prefix, double seconds) {
  for (const auto& line : lines()) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  for (;;) {
    const double left = static_cast<double>(deadline - g_get_monotonic_time()) / 1e6;
    if (left <= 0) return std::nullopt;
    auto line = process_->readLine(left);
    if (!line) return std::nullopt;
    lines_.push_back(*line);
    if (line->rfind(prefix, 0) == 0) return line;
  }
}

platform::foundation::Json DemoBackend::state() const {
  return platform::foundation::Json::parse(fetch("GET", apiUrl_ + "/__state").body, nullptr, false);
}

platform::foundation::Json DemoBackend::collected() const {
  return platform::foundation::Json::parse(fetch("GET", collectorUrl_ + "/__received").body, nullptr, false);
}

DemoBackend::Response DemoBackend::fetch(const std::string& method, const std::string& url) {
  Response response;
  SoupSession* session = soup_session_new_with_options("timeout", 10u, nullptr);
  SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
  if (message) {
    GBytes* body = soup_session_send_and_read(session, message, nullptr, nullptr);
    response.status = static_cast<int>(soup_message_get_status(message));
    if (body) {
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
      response.body.assign(data ? data : "", size);
      g_bytes_unref(body);
    }
    g_object_unref(message);
  }
  g_object_unref(session);
  return response;
}

}  // namespace otvtest
