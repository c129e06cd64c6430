#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

#include "Services/API/OTVNetworkingService.h"
#include "unit/sdk/controller/ControllerFixture.h"

namespace otvtest {
namespace {

using otv::OTVNetworkingService;
using platform::net::FakeHttpClient;

// A channel answer the REST client does not take in full: the play fails to the host as any bad
// answer does, after at most the request's deadline, and nothing plays.
struct Answer {
  std::string name;
  FakeHttpClient::Reply reply;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

const Answer kAnswers[] = {
    {"ThatNeverEnds", FakeHttpClient::Reply::hold()},
    {"PastTheSizeLimit",
     FakeHttpClient::Reply::status(200, channelJson("c1", StreamSpec{}).dump() +
                                            std::string(OTVNetworkingService::kMaxBodyBytes, ' '))},
    {"RefusedWithAHugeBody",
     FakeHttpClient::Reply::status(500, std::string(OTVNetworkingService::kMaxBodyBytes * 2, 'x'))},
};

class BoundedChannelAnswerTest : public ControllerFixture, public ::testing::WithParamInterface<Answer> {};

Strings failuresTold(const RecordingHost& host) {
  Strings failures;
  std::copy_if(host.calls.begin(), host.calls.end(), std::back_inserter(failures),
               [](const std::string& call) { return call.rfind("fail ", 0) == 0; });
  return failures;
}

TEST_P(BoundedChannelAnswerTest, ReachesTheHostAsABadServerResponseByTheDeadline) {
  attach();
  env.http().script(channelUrl("c1"), GetParam().reply);
  env.http().script(configurationUrl("c1"), FakeHttpClient::Reply::status(200, "{}"));
  controller->play("c1");
  EXPECT_EQ(shown(), "loading");

  env.loop().advance(OTVNetworkingService::kDeadlineSeconds);
  EXPECT_EQ(failuresTold(*host),
            Strings{"fail badServerResponse: The operation couldn’t be completed. (OTVNetworkingServiceError.BadRequest)"
                    " Error of retrieving a channel info. Please check if a channelID is exists, if it entered "
                    "correctly and try again."});
  EXPECT_EQ(shown(), "none");
  const Strings media = mediaCalls();
  EXPECT_TRUE(std::none_of(media.begin(), media.end(), [](const std::string& call) { return call.rfind("item ", 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Answers, BoundedChannelAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& info) { return info.param.name; });

// The deadline counts from the request: until it passes, the host sees the play loading.
TEST_F(ControllerFixture, AChannelAnswerThatNeverEndsKeepsThePlayLoadingOnlyUntilTheDeadline) {
  attach();
  env.http().script(channelUrl("c1"), FakeHttpClient::Reply::hold());
  controller->play("c1");
  env.loop().advance(OTVNetworkingService::kDeadlineSeconds - 0.1);
  EXPECT_EQ(shown(), "loading");
  EXPECT_TRUE(failuresTold(*host).empty());
  env.loop().advance(0.1);
  EXPECT_EQ(failuresTold(*host).size(), 1u);
  EXPECT_EQ(shown(), "none");
}

}  // namespace
}  // namespace otvtest
