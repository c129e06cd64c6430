#include "Services/API/OTVNetworkingService.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

#include "Common/CancellationToken.h"
#include "Common/Constants.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Net/RecordDecoding.h"

namespace otv {

namespace {

using platform::net::HttpClient;
using platform::net::HttpMethod;
using platform::net::HttpRequest;
using platform::net::HttpResult;
using platform::net::HttpTask;
using platform::runtime::Error;
using platform::runtime::Promise;

// The base URL, read now, followed by the path: literal pieces as they are, ids (the odd
// positions) each as one percent-encoded segment, so no id can change the path's shape.
// Nothing when an id would make a dot segment ("." or ".."), which the HTTP client would
// remove from the path together with the segment before it.
std::optional<std::string> requestUrl(std::initializer_list<std::string_view> pieces) {
  std::string url = Constants::Api::host();
  bool isId = false;
  for (std::string_view piece : pieces) {
    if (isId) {
      std::string segment = platform::foundation::percentEncodePathSegment(piece);
      if (platform::foundation::isDotSegment(segment)) return std::nullopt;
      url += segment;
    } else {
      url += piece;
    }
    isId = !isId;
  }
  return url;
}

// Sends one request and settles a new promise from its outcome: the decoded value fulfils it,
// anything else rejects it with `rejection(result)`. Without a URL nothing is sent and the
// promise rejects as for a request that got no response. The running request goes into
// `holder` when one is given.
template <class Value>
Promise<Value> send(const std::shared_ptr<HttpClient>& client, HttpMethod method, std::optional<std::string> url,
                    std::function<std::optional<Value>(const HttpResult&)> decode,
                    std::function<Error(const HttpResult&)> rejection,
                    std::shared_ptr<std::shared_ptr<HttpTask>> holder = nullptr) {
  return Promise<Value>([&](auto fulfil, auto reject) {
    if (!url) {
      reject(rejection(HttpResult::withoutResponse(platform::net::HttpFailure::invalidUrl,
                                                   "an id would be a dot segment of the path")));
      return;
    }
    HttpRequest request;
    request.method = method;
    request.url = std::move(*url);
    request.acceptedStatusCodes = {200};
    request.maxBodyBytes = OTVNetworkingService::kMaxBodyBytes;
    request.deadlineSeconds = OTVNetworkingService::kDeadlineSeconds;
    auto task = client->send(std::move(request), [fulfil, reject, decode, rejection](const HttpResult& result) {
      if (auto value = decode(result)) {
        fulfil(std::move(*value));
      } else {
        reject(rejection(result));
      }
    });
    if (holder) *holder = std::move(task);
  });
}

template <class R>
std::optional<R> record(const HttpResult& result) {
  return platform::net::decodeRecord<R>(result);
}
template <class R>
std::optional<std::vector<R>> records(const HttpResult& result) {
  return platform::net::decodeRecordList<R>(result);
}

}  // namespace

OTVNetworkingService::OTVNetworkingService() : OTVNetworkingService(HttpClient::shared()) {}

OTVNetworkingService::OTVNetworkingService(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

OTVNetworkingServiceError OTVNetworkingService::validateErrorStatusCode(
    const std::optional<platform::net::HttpResponse>& response) {
  return response && response->statusCode == 404 ? OTVNetworkingServiceError::NotFound
                                                 : OTVNetworkingServiceError::BadRequest;
}

Error OTVNetworkingService::byStatus(const HttpResult& result) {
  return toError(validateErrorStatusCode(result.response));
}

Promise<OTVChannel> OTVNetworkingService::fetchChannelDetails(const std::string& channelID) {
  return send<OTVChannel>(client_, HttpMethod::get, requestUrl({"/channels/", channelID}), record<OTVChannel>,
                          byStatus);
}

Promise<std::shared_ptr<OTVStream>> OTVNetworkingService::fetchStreamDetails(const std::string& channelID,
                                                                             const std::string& streamID) {
  auto holder = std::make_shared<std::shared_ptr<HttpTask>>();
  auto decode = [](const HttpResult& result) -> std::optional<std::shared_ptr<OTVStream>> {
    auto stream = record<OTVStream>(result);
    if (!stream) return std::nullopt;
    return std::make_shared<OTVStream>(std::move(*stream));
  };
  auto rejection = [](const HttpResult& result) {
    if (result.failure == platform::net::HttpFailure::cancelled) return Error::cancellation();
    return byStatus(result);
  };
  auto promise = send<std::shared_ptr<OTVStream>>(client_, HttpMethod::get,
                                                  requestUrl({"/channels/", channelID, "/streams/", streamID}), decode,
                                                  rejection, holder);
  return cancelled(promise, [holder](const Promise<std::shared_ptr<OTVStream>>&) {
    if (*holder) (*holder)->cancel();
  });
}

Promise<std::vector<OTVQueuePoint>> OTVNetworkingService::fetchStreamQueuePoints(const std::string& channelID,
                                                                                 const std::string& streamID) {
  return send<std::vector<OTVQueuePoint>>(client_, HttpMethod::get,
                                          requestUrl({"/channels/", channelID, "/streams/", streamID, "/qp"}),
                                          records<OTVQueuePoint>, byStatus);
}

Promise<std::vector<OTVEvent>> OTVNetworkingService::fetchStreamEvents(const std::string& channelID,
                                                                       const std::string& streamID) {
  return send<std::vector<OTVEvent>>(client_, HttpMethod::get,
                                     requestUrl({"/channels/", channelID, "/streams/", streamID, "/events"}),
                                     records<OTVEvent>, byStatus);
}

Promise<OTVPoll> OTVNetworkingService::fetchPollDetails(const std::string& pollID) {
  return send<OTVPoll>(client_, HttpMethod::get, requestUrl({"/polls/", pollID}), record<OTVPoll>, byStatus);
}

Promise<OTVPoll> OTVNetworkingService::pollVote(const std::string& pollID, const std::string& choiceID) {
  return send<OTVPoll>(client_, HttpMethod::post, requestUrl({"/polls/", pollID, "/choices/", choiceID}),
                       record<OTVPoll>, [](const HttpResult&) { return toError(OTVNetworkingServiceError::NotFound); });
}

Promise<OTVChannelConfiguration> OTVNetworkingService::fetchChannelConfiguration(const std::string& channelID) {
  return send<OTVChannelConfiguration>(client_, HttpMethod::get,
                                       requestUrl({"/channels/", channelID, "/live/player/config"}),
                                       record<OTVChannelConfiguration>, byStatus);
}

}  // namespace otv
