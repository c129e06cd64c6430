#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Services/API/Entities/OTVPoll.h"
#include "Services/API/OTVNetworkingService.h"
#include "Services/API/OTVNetworkingServiceProtocol.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollPercentages.h"

namespace otv {

/// The viewer's vote in one head-to-head poll and the REST requests that carry it.
///
/// One vote per viewer: the first `send` that finds the poll's ids sends the vote (`pollVote`);
/// after that `send` does nothing. `reload` sends a failed vote again, or re-reads the poll
/// (`fetchPollDetails`) once the vote reached the server. One request is under way at a time.
///
/// Each request ends by handing an `Answer` to the handler given with it, on the main run loop,
/// and holds that handler (with whatever it captures) until then; a failed request also writes
/// the error's description as one console line. A request may outlive its vote object.
///
/// Main thread only.
class OTVHeadToHeadPollVote {
 public:
  /// What a settled request gives the poll to show.
  struct Answer {
    /// The two percentages; none when the request failed or its poll did not hold exactly two
    /// choices (the poll then shows its error line).
    std::optional<OTVHeadToHeadPollPercentages> percentages;
    /// The answer to the vote itself, else to a re-read of the poll.
    bool isVote = false;
    friend bool operator==(const Answer&, const Answer&) = default;
  };
  using AnswerHandler = std::function<void(const Answer&)>;

  /// Votes in `poll` (the overlay record's REST poll: its id and the ids of its first two
  /// choices) through `service` (not null).
  explicit OTVHeadToHeadPollVote(std::optional<OTVPoll> poll, std::shared_ptr<OTVNetworkingServiceProtocol> service =
                                                                   std::make_shared<OTVNetworkingService>());

  /// A vote was sent.
  bool isVoted() const { return state_->isVoted; }
  /// The viewer's side is the first choice; true until a side is taken.
  bool isChoosedOption1() const { return state_->isChoosedOption1; }
  /// A request is under way.
  bool isRequestPending() const { return state_->isRequestPending; }

  /// Takes the side (`option1`: the poll's first choice, else its second) and sends the vote for
  /// it, giving true. Gives false and sends nothing once a vote was sent (the side stays), or
  /// when the poll lacks its id or that side's choice id (the side is taken all the same).
  bool send(bool option1, AnswerHandler onAnswer);
  /// Sends a failed vote again, or re-reads the poll after a vote that reached the server, giving
  /// true. Gives false and sends nothing before a vote was sent and while a request is under way.
  bool reload(AnswerHandler onAnswer);

  /// Whole percentages of the totals `votes1` and `votes2`: the first share of their sum rounded
  /// down (0 when the sum is not above 0), the second the rest, both within 0...100.
  static OTVHeadToHeadPollPercentages percentages(std::int64_t votes1, std::int64_t votes2);

 private:
  // Shared with the requests under way, which update it when they settle.
  struct State {
    bool isVoted = false;
    bool isChoosedOption1 = true;
    bool isRequestPending = false;
    // The latest vote request reached the server (else it failed, or none settled yet).
    bool isVoteReceived = false;
  };

  /// The poll's id and the id of the chosen side's choice, when both exist.
  std::optional<std::pair<std::string, std::string>> voteIds() const;
  /// Sends the vote for the chosen side.
  bool post(AnswerHandler onAnswer);
  /// Marks `request` under way and hands its outcome to `onAnswer` once it settles.
  void await(const OTVNetworkingServiceProtocol::Promise<OTVPoll>& request, bool isVote, AnswerHandler onAnswer);

  std::optional<OTVPoll> poll_;
  std::shared_ptr<OTVNetworkingServiceProtocol> service_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace otv
