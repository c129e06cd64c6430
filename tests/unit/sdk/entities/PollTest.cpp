/*
 * Unit tests that build OTVPoll and OTVPollChoice straight from parsed JSON objects. They fix when
 * a votes array overrides totalVotes, that only _id supplies identifiers, how the choices list
 * behaves on empty or mixed input, and that the poll type falls back to straw.
 */
#include "Services/API/Entities/OTVPoll.h"

#include <gtest/gtest.h>

#include "support/Json.h"

namespace otvtest {

namespace {

using otv::OTVPoll;
using otv::OTVPollChoice;

// When votes is an array, its length replaces totalVotes whatever the key order: three elements of
// any kind give 3 over a stated 10. A null or object votes value leaves votes absent and
// totalVotes as stated. totalVotes truncates fractions and reads text as 0.
TEST(OTVPollChoice, VotesArrayDecidesTheTotalWheneverItIsPresent) {
  struct Case {
    std::string members;
    std::int64_t totalVotes;
    bool votesPresent;
  };
  const std::vector<Case> cases = {
      {"", 0, false},
      {R"("totalVotes": 10)", 10, false},
      {R"("totalVotes": 10, "votes": ["a", 2, {"u": 1}])", 3, true},
      {R"("votes": ["a", "b", "c"])", 3, true},
      {R"("totalVotes": 10, "votes": [])", 0, true},
      {R"("votes": ["a"], "totalVotes": 10)", 1, true},
      {R"("totalVotes": 10, "votes": null)", 10, false},
      {R"("totalVotes": 10, "votes": {"a": 1})", 10, false},
      {R"("totalVotes": "10")", 0, false},
      {R"("totalVotes": 7.9)", 7, false},
  };
  for (const auto& c : cases) {
    const OTVPollChoice choice(jsonObject("{" + c.members + "}"));
    EXPECT_EQ(choice.totalVotes, c.totalVotes) << c.members;
    EXPECT_EQ(choice.votes.has_value(), c.votesPresent) << c.members;
  }
}

// Choices keep their array order, and created and closed are kept as raw text. The final equality
// holds against a poll built without the id and type keys, which shows neither key changes the
// decoded result.
TEST(OTVPoll, DecodesChoicesInOrderAndOnlyUnderscoreIds) {
  const OTVPoll poll(jsonObject(R"({"_id": "p1", "id": "no", "type": "straw", "name": "N", "question": "Q?",
      "choices": [{"_id": "left", "text": "L", "vote": 4, "totalVotes": 2}, {"id": "no", "text": "R"}],
      "created": "2020-01-01T00:00:00Z", "closed": "later", "active": true})"));
  EXPECT_EQ(poll.id, "p1");
  EXPECT_EQ(poll.type, OTVPoll::OTVPollType::straw);
  EXPECT_EQ(poll.question, "Q?");
  ASSERT_TRUE(poll.choices);
  ASSERT_EQ(poll.choices->size(), 2u);
  EXPECT_EQ((*poll.choices)[0].id, "left");
  EXPECT_EQ((*poll.choices)[0].vote, 4);
  EXPECT_EQ((*poll.choices)[0].totalVotes, 2);
  EXPECT_EQ((*poll.choices)[1].id, std::nullopt);
  EXPECT_EQ((*poll.choices)[1].text, "R");
  EXPECT_EQ(poll.created, "2020-01-01T00:00:00Z");
  EXPECT_EQ(poll.closed, "later");
  EXPECT_TRUE(poll.active);
  EXPECT_EQ(poll, OTVPoll(jsonObject(R"({"_id": "p1", "name": "N", "question": "Q?",
      "choices": [{"_id": "left", "text": "L", "vote": 4, "totalVotes": 2}, {"text": "R"}],
      "created": "2020-01-01T00:00:00Z", "closed": "later", "active": true})")));
}

// An empty choices array stays present, but a single element that is not an object makes the whole
// list absent. Type text that is not exactly the raw value, and non-text types, still give straw.
TEST(OTVPoll, DefaultsAndListPresence) {
  EXPECT_EQ(OTVPoll(jsonObject("{}")), OTVPoll());
  EXPECT_EQ(OTVPoll().type, OTVPoll::OTVPollType::straw);
  EXPECT_EQ(OTVPoll(jsonObject(R"({"choices": []})")).choices, std::vector<OTVPollChoice>{});
  EXPECT_FALSE(OTVPoll(jsonObject(R"({"choices": [{}, "x"]})")).choices.has_value());
  for (const char* type : {R"("Straw")", R"("straw ")", R"("multi")", "1", "null"}) {
    EXPECT_EQ(OTVPoll(jsonObject(std::string(R"({"type": )") + type + "}")).type, OTVPoll::OTVPollType::straw) << type;
  }
  EXPECT_EQ(otv::rawValue(OTVPoll::OTVPollType::straw), "straw");
  EXPECT_EQ(platform::foundation::fromRawValue<OTVPoll::OTVPollType>("Straw"), std::nullopt);
}

}  // namespace

}  // namespace otvtest
