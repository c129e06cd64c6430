#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Promise.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/Entities/OTVChannelConfiguration.h"
#include "Services/API/Entities/OTVEvent.h"
#include "Services/API/Entities/OTVPoll.h"
#include "Services/API/Entities/OTVQueuePoint.h"
#include "Services/API/Entities/OTVStream.h"

namespace otv {

/// The broadcaster platform's REST API: seven requests, each returning at once a promise that
/// settles on the main run loop with the decoded record (or list), or is rejected with an
/// OTVNetworkingServiceError (see OTVNetworkingService for which).
class OTVNetworkingServiceProtocol {
 public:
  template <class T>
  using Promise = platform::runtime::Promise<T>;

  virtual ~OTVNetworkingServiceProtocol() = default;

  virtual Promise<OTVChannel> fetchChannelDetails(const std::string& channelID) = 0;
  virtual Promise<std::shared_ptr<OTVStream>> fetchStreamDetails(const std::string& channelID,
                                                                 const std::string& streamID) = 0;
  virtual Promise<std::vector<OTVQueuePoint>> fetchStreamQueuePoints(const std::string& channelID,
                                                                     const std::string& streamID) = 0;
  virtual Promise<std::vector<OTVEvent>> fetchStreamEvents(const std::string& channelID,
                                                           const std::string& streamID) = 0;
  virtual Promise<OTVPoll> fetchPollDetails(const std::string& pollID) = 0;
  virtual Promise<OTVPoll> pollVote(const std::string& pollID, const std::string& choiceID) = 0;
  virtual Promise<OTVChannelConfiguration> fetchChannelConfiguration(const std::string& channelID) = 0;
};

}  // namespace otv
