#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/HttpClient.h"
#include "Services/API/OTVNetworkingServiceError.h"
#include "Services/API/OTVNetworkingServiceProtocol.h"

namespace otv {

/// The REST client. Every request reads the base URL `Constants::Api::host()` anew, puts each
/// id into its path as one percent-encoded segment, sends one request through its HTTP client
/// (only status 200 is accepted) and decodes the whole JSON body: an object for one record, an
/// array of objects for a list.
///
/// What the server sends is bounded: a body longer than `kMaxBodyBytes` is not read past that
/// length, the body of a refused status is not read at all, and a request ends at the latest
/// `kDeadlineSeconds` after it was sent, also while its answer is still trickling in.
///
/// Rejections: `NotFound` for a 404; `BadRequest` for any other status, an undecodable or too
/// long body, or no response at all (no connection, time-out, the deadline, a URL that cannot be
/// formed), except that `fetchStreamDetails` rejects with the cancellation error when cancelled
/// through `cancelTask`, and `pollVote` rejects every failure with `NotFound`.
///
/// Requests keep no reference to the service: it may go away while they run.
class OTVNetworkingService : public OTVNetworkingServiceProtocol {
 public:
  /// 1 MiB: a channel record with its overlays is tens of KB, and the JSON work on a body this
  /// long stays short.
  static constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;
  static constexpr double kDeadlineSeconds = 30;

  /// Sends through the process's shared HTTP client.
  OTVNetworkingService();
  explicit OTVNetworkingService(std::shared_ptr<platform::net::HttpClient> client);

  /// GET "/channels/<channelID>".
  Promise<OTVChannel> fetchChannelDetails(const std::string& channelID) final;
  /// GET "/channels/<channelID>/streams/<streamID>". Cancellable: `cancelTask` on the promise
  /// cancels the request, and a request cancelled before its response rejects with the
  /// cancellation error; once settled, cancelling changes nothing.
  Promise<std::shared_ptr<OTVStream>> fetchStreamDetails(const std::string& channelID,
                                                         const std::string& streamID) final;
  /// GET "/channels/<channelID>/streams/<streamID>/qp".
  Promise<std::vector<OTVQueuePoint>> fetchStreamQueuePoints(const std::string& channelID,
                                                             const std::string& streamID) final;
  /// GET "/channels/<channelID>/streams/<streamID>/events".
  Promise<std::vector<OTVEvent>> fetchStreamEvents(const std::string& channelID, const std::string& streamID) final;
  /// GET "/polls/<pollID>".
  Promise<OTVPoll> fetchPollDetails(const std::string& pollID) final;
  /// POST "/polls/<pollID>/choices/<choiceID>" with no body and no content type.
  Promise<OTVPoll> pollVote(const std::string& pollID, const std::string& choiceID) final;
  /// GET "/channels/<channelID>/live/player/config".
  Promise<OTVChannelConfiguration> fetchChannelConfiguration(const std::string& channelID) final;

 private:
  /// `NotFound` for a response with status 404, `BadRequest` otherwise (also without response).
  static OTVNetworkingServiceError validateErrorStatusCode(const std::optional<platform::net::HttpResponse>& response);
  /// The rejection of a failed plain request: validateErrorStatusCode of its response.
  static platform::runtime::Error byStatus(const platform::net::HttpResult& result);

  std::shared_ptr<platform::net::HttpClient> client_;
};

}  // namespace otv
