#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollVote.h"

#include <algorithm>

#include "Platform/Runtime/Log.h"

namespace otv {

namespace {

OTVHeadToHeadPollVote::Answer answerFor(const OTVPoll& poll, bool isVote) {
  if (!poll.choices || poll.choices->size() != 2) return {std::nullopt, isVote};
  return {OTVHeadToHeadPollVote::percentages((*poll.choices)[0].totalVotes, (*poll.choices)[1].totalVotes), isVote};
}

}  // namespace

OTVHeadToHeadPollVote::OTVHeadToHeadPollVote(std::optional<OTVPoll> poll,
                                             std::shared_ptr<OTVNetworkingServiceProtocol> service)
    : poll_(std::move(poll)), service_(std::move(service)) {}

std::optional<std::pair<std::string, std::string>> OTVHeadToHeadPollVote::voteIds() const {
  if (!poll_ || !poll_->id || !poll_->choices) return std::nullopt;
  const std::size_t position = state_->isChoosedOption1 ? 0 : 1;
  if (poll_->choices->size() <= position) return std::nullopt;
  const std::optional<std::string>& choiceId = (*poll_->choices)[position].id;
  if (!choiceId) return std::nullopt;
  return std::make_pair(*poll_->id, *choiceId);
}

bool OTVHeadToHeadPollVote::send(bool option1, AnswerHandler onAnswer) {
  if (state_->isVoted) return false;
  state_->isChoosedOption1 = option1;
  if (!post(std::move(onAnswer))) return false;
  state_->isVoted = true;
  return true;
}

bool OTVHeadToHeadPollVote::reload(AnswerHandler onAnswer) {
  if (!state_->isVoted || state_->isRequestPending) return false;
  if (!state_->isVoteReceived) return post(std::move(onAnswer));
  // A vote was sent, so the poll has its id.
  await(service_->fetchPollDetails(*poll_->id), false, std::move(onAnswer));
  return true;
}

bool OTVHeadToHeadPollVote::post(AnswerHandler onAnswer) {
  const auto ids = voteIds();
  if (!ids) return false;
  await(service_->pollVote(ids->first, ids->second), true, std::move(onAnswer));
  return true;
}

void OTVHeadToHeadPollVote::await(const OTVNetworkingServiceProtocol::Promise<OTVPoll>& request, bool isVote,
                                  AnswerHandler onAnswer) {
  state_->isRequestPending = true;
  request.then([state = state_, isVote, onAnswer](const OTVPoll& poll) {
    state->isRequestPending = false;
    if (isVote) state->isVoteReceived = true;
    if (onAnswer) onAnswer(answerFor(poll, isVote));
  });
  request.catch_([state = state_, isVote, onAnswer](const platform::runtime::Error& error) {
    platform::runtime::Log::line(error.description());
    state->isRequestPending = false;
    if (isVote) state->isVoteReceived = false;
    if (onAnswer) onAnswer(Answer{std::nullopt, isVote});
  });
}

OTVHeadToHeadPollPercentages OTVHeadToHeadPollVote::percentages(std::int64_t votes1, std::int64_t votes2) {
  // Whole numbers throughout, wide enough that no total overflows.
  const __int128 sum = static_cast<__int128>(votes1) + votes2;
  const __int128 share = sum > 0 ? (static_cast<__int128>(votes1) * 100) / sum : 0;
  const std::int64_t first = static_cast<std::int64_t>(std::clamp<__int128>(share, 0, 100));
  return {first, 100 - first};
}

}  // namespace otv
