#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Timer.h"

namespace platform::analytics {

/// AnalyticsClient for the Keen service's events API.
///
/// Accepted events wait in a bounded in-memory queue, each stamped with the time it was added
/// ("keen": {"timestamp": ISO 8601, UTC}) unless it carries "keen" itself. A short while after
/// the first one arrives, up to `maxBatchEvents` of them go out in one POST of
/// `{"<collection>": [events...], ...}` to `<baseUrl>/3.0/projects/<projectId>/events` with the
/// write key as the Authorization header. A 307 or 308 answer is followed with the same body (and
/// the write key only within the origin), as the HTTP client follows redirects. A batch the
/// service takes (2xx) leaves the queue; so does one whose events it refuses (400, 413, 422: sent
/// again, it would be refused again), with one console line. Any other end (no response, a
/// redirect not followed, any other 3xx or 4xx, a 5xx) keeps the batch queued, and it is sent
/// again after a delay that doubles up to `maxRetrySeconds` and starts again at
/// `initialRetrySeconds` once a batch leaves; the queue's bound holds meanwhile. Nothing is
/// persisted. Everything runs on the main run loop. Make it with
/// std::make_shared: uploads are driven through a weak reference to the client.
class KeenClient final : public AnalyticsClient, public std::enable_shared_from_this<KeenClient> {
 public:
  struct Options {
    /// How long the first queued event waits for others to join its batch.
    double batchDelaySeconds = 2.0;
    std::size_t maxBatchEvents = 500;
    /// Events beyond this many are refused.
    std::size_t maxQueuedEvents = 5000;
    double initialRetrySeconds = 1.0;
    double maxRetrySeconds = 300.0;
  };

  KeenClient(KeenConfiguration configuration, std::shared_ptr<net::HttpClient> http)
      : KeenClient(std::move(configuration), std::move(http), Options{}) {}
  KeenClient(KeenConfiguration configuration, std::shared_ptr<net::HttpClient> http, Options options);
  ~KeenClient() override;
  KeenClient(const KeenClient&) = delete;
  KeenClient& operator=(const KeenClient&) = delete;

  std::optional<AnalyticsError> addEvent(const Event& event, const std::string& collection) override;

  /// Events accepted and not yet delivered or dropped.
  std::size_t queuedCount() const { return queue_.size(); }
  /// Uploads now, unless an upload is running.
  void flush();
  /// The events API address uploads go to.
  const std::string& eventsUrl() const { return eventsUrl_; }

 private:
  struct Queued {
    std::string collection;
    Event event;
  };

  void scheduleUpload(double seconds);
  void upload();
  void finishUpload(std::size_t sent, const net::HttpResult& result);

  KeenConfiguration configuration_;
  std::shared_ptr<net::HttpClient> http_;
  Options options_;
  std::string eventsUrl_;
  std::optional<std::string> urlProblem_;
  std::deque<Queued> queue_;
  runtime::Timer timer_;
  std::shared_ptr<net::HttpTask> uploading_;
  double retryDelay_;
};

}  // namespace platform::analytics
