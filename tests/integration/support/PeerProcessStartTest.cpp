// A peer's start: its report is waited for, and a peer that exits first or never reports fails
// the wait with a message naming it and the last of its stderr (a suite's set-up that throws it
// fails its cases: support/SkipAccount.h).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/PeerProcess.h"

namespace otvtest {
namespace {

TEST(PeerProcessStart, TheReportIsTakenAfterOtherLines) {
  PeerProcess peer({"sh", "-c", "echo starting; echo 'LISTENING 4242'; cat"});
  EXPECT_EQ(peer.awaitNumberAfter("LISTENING "), 4242);
}

TEST(PeerProcessStart, APeerThatDoesNotReportFailsNamingItAndItsStderr) {
  struct Case {
    const char* what;
    std::string script;
    double seconds;
    std::vector<std::string> said;  // each in the message
  };
  const std::vector<Case> cases = {
      {"exits first", "echo 'Traceback: address in use' >&2; exit 3", PeerProcess::kStartSeconds,
       {"exited (status 3", "before it printed \"LISTENING <number>\"", "Traceback: address in use"}},
      {"is killed first", "kill -9 $$", PeerProcess::kStartSeconds, {"exited (status 137", "wrote nothing to stderr"}},
      {"never reports", "echo 'still loading' >&2; exec sleep 30", 0.5,
       {"did not print \"LISTENING <number>\" within 0.5 s", "still loading"}},
      {"reports no number", "echo 'LISTENING soon'; cat", PeerProcess::kStartSeconds,
       {"printed \"LISTENING soon\", with no number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeerProcess peer({"sh", "-c", c.script, "peer-under-test"});
    try {
      peer.awaitNumberAfter("LISTENING ", c.seconds);
      ADD_FAILURE() << "the wait returned";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("peer `sh -c"), std::string::npos) << message;
      for (const auto& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }
  }
}

}  // namespace
}  // namespace otvtest
