#include "Platform/Analytics/KeenClient.h"

#include <glib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Analytics/EventValidation.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::analytics {

namespace {

std::string utcTimestamp() {
  GDateTime* now = g_date_time_new_now_utc();
  gchar* text = g_date_time_format_iso8601(now);
  std::string timestamp = text;
  g_free(text);
  g_date_time_unref(now);
  return timestamp;
}

// Every 2xx: the service took the batch.
std::vector<int> successStatuses() {
  std::vector<int> statuses;
  for (int status = 200; status < 300; ++status) statuses.push_back(status);
  return statuses;
}

// The statuses by which the service refuses the events themselves: a batch it cannot read or
// whose events break its rules (400), one too large to take (413), one it cannot process (422).
// Sent again, such a batch is refused again.
bool refusesTheEvents(int status) { return status == 400 || status == 413 || status == 422; }

// What becomes of an uploaded batch.
enum class UploadOutcome {
  taken,
  // The service refused the events themselves: they leave the queue with one console line.
  refused,
  // Anything else the client cannot act on (no response, a redirect it does not follow, any other
  // status): the batch stays queued for the next try.
  kept,
};

UploadOutcome outcomeOf(const net::HttpResult& result) {
  if (result.succeeded()) return UploadOutcome::taken;
  if (result.failure == net::HttpFailure::unacceptableStatus && result.response &&
      refusesTheEvents(result.response->statusCode)) {
    return UploadOutcome::refused;
  }
  return UploadOutcome::kept;
}

}  // namespace

KeenClient::KeenClient(KeenConfiguration configuration, std::shared_ptr<net::HttpClient> http, Options options)
    : configuration_(std::move(configuration)),
      http_(std::move(http)),
      options_(options),
      eventsUrl_(configuration_.baseUrl + "/3.0/projects/" +
                 foundation::percentEncodePathSegment(configuration_.projectId) + "/events"),
      urlProblem_(net::httpUrlProblem(configuration_.baseUrl)),
      retryDelay_(options.initialRetrySeconds) {
  // Only the base URL is named: the project id stays out of the console.
  if (urlProblem_) runtime::Log::line("KeenClient: events are not recorded: " + *urlProblem_);
}

KeenClient::~KeenClient() {
  timer_.cancel();
  if (uploading_) uploading_->cancel();
}

std::optional<AnalyticsError> KeenClient::addEvent(const Event& event, const std::string& collection) {
  if (urlProblem_) return AnalyticsError{*urlProblem_};
  if (auto error = validateEvent(event, collection)) return error;
  if (queue_.size() >= options_.maxQueuedEvents) return AnalyticsError{"the event queue is full"};
  Event stamped = event;
  if (!stamped.contains("keen")) stamped.emplace("keen", Event{{"timestamp", utcTimestamp()}});
  queue_.push_back({collection, std::move(stamped)});
  if (!uploading_ && !timer_.isValid()) scheduleUpload(options_.batchDelaySeconds);
  return std::nullopt;
}

void KeenClient::flush() {
  if (uploading_ || queue_.empty()) return;
  timer_.cancel();
  upload();
}

void KeenClient::scheduleUpload(double seconds) {
  timer_.cancel();
  timer_ = runtime::RunLoop::main().schedule(seconds, false, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->flush();
  });
}

void KeenClient::upload() {
  const std::size_t count = std::min(queue_.size(), options_.maxBatchEvents);
  platform::foundation::Json body = platform::foundation::Json::object();
  for (std::size_t i = 0; i < count; ++i) {
    body[queue_[i].collection].push_back(foundation::JsonAccess::fromAnalytics(queue_[i].event));
  }
  net::HttpRequest request;
  request.method = net::HttpMethod::post;
  request.url = eventsUrl_;
  request.headers = {{"Authorization", configuration_.writeKey}};
  request.body = net::HttpBody{"application/json", body.dump(-1, ' ', false, platform::foundation::Json::error_handler_t::replace)};
  request.acceptedStatusCodes = successStatuses();
  std::weak_ptr<KeenClient> weak = weak_from_this();
  uploading_ = http_->send(std::move(request), [weak, count](const net::HttpResult& result) {
    if (auto self = weak.lock()) self->finishUpload(count, result);
  });
}

void KeenClient::finishUpload(std::size_t sent, const net::HttpResult& result) {
  uploading_.reset();
  const UploadOutcome outcome = outcomeOf(result);
  if (outcome == UploadOutcome::kept) {
    scheduleUpload(retryDelay_);
    retryDelay_ = std::min(retryDelay_ * 2, options_.maxRetrySeconds);
    return;
  }
  if (outcome == UploadOutcome::refused) {
    runtime::Log::line("KeenClient: dropped " + std::to_string(sent) +
                       " events: " + foundation::oneLineText(result.failureDescription));
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(std::min(sent, queue_.size())));
  retryDelay_ = options_.initialRetrySeconds;
  if (!queue_.empty()) scheduleUpload(0);
}

}  // namespace platform::analytics
