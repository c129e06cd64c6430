#pragma once

#include <optional>
#include <string>

namespace demo {

/// Checks, before anything plays, that the backend the host settings name answers: the REST API
/// and the realtime database must accept a connection within a couple of seconds.
class BackendProbe {
 public:
  /// The problem, in words a person can act on, or none when both answer.
  static std::optional<std::string> check(const std::string& apiUrl, const std::string& databaseUrl);

  /// Whether something accepts a TCP connection at the URL's host and port now. On 127.0.0.1 the
  /// answer is immediate; elsewhere it takes at most a second.
  static bool answers(const std::string& url);
};

}  // namespace demo
