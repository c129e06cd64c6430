#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Net/HttpClient.h"

namespace platform::net {

/// HttpClient for tests: answers are scripted per URL and delivered on the main run loop
/// (under a ManualRunLoop they arrive at the next `runPending()`). Every request is recorded.
/// A URL that cannot be formed fails with no response, as with the real client; a URL with
/// no script gets no response. The request's bounds hold as with the real client: a refused
/// status comes without its body, a body longer than `maxBodyBytes` fails with `bodyTooLarge`,
/// and a held request still unanswered at its deadline fails with no response.
class FakeHttpClient final : public HttpClient {
 public:
  /// The fake's answer to one request.
  struct Reply {
    enum class Kind { response, noResponse, hold };
    Kind kind = Kind::noResponse;
    int statusCode = 0;
    std::string body;

    /// A response with this status and body.
    static Reply status(int statusCode, std::string body = "");
    /// No response at all (as for no connection or a time-out), described as `why` when given.
    static Reply noResponse(std::string why = {});
    /// Keeps the request open (a server that never finishes its answer) until the test answers
    /// it with `completeHeld`, it is cancelled, or its deadline passes.
    static Reply hold();
  };

  /// Answers requests to `url` with `replies` in turn; the last answers every later request.
  void script(const std::string& url, std::vector<Reply> replies);
  void script(const std::string& url, Reply reply) { script(url, std::vector<Reply>{std::move(reply)}); }

  std::shared_ptr<HttpTask> send(HttpRequest request, Completion completion) override;

  /// Every request sent so far, in order.
  const std::vector<HttpRequest>& requests() const { return requests_; }
  /// URLs of the requests that are held open and not yet answered or cancelled, oldest first.
  std::vector<std::string> heldUrls() const;
  /// Answers the oldest held request to `url` with `reply` (delivered on the main run loop);
  /// false when none is held.
  bool completeHeld(const std::string& url, const Reply& reply);

 private:
  class Task;
  struct Held {
    std::shared_ptr<Task> task;
    HttpRequest request;
  };
  void deliver(const std::shared_ptr<Task>& task, const HttpRequest& request, const Reply& reply);

  std::map<std::string, std::vector<Reply>> scripts_;
  std::vector<HttpRequest> requests_;
  std::vector<Held> held_;
};

}  // namespace platform::net
