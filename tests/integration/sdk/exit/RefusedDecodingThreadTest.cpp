// The picture decoding asks for its thread again at each picture while the system refuses it: the
// console hears of it once, until a decoding thread starts again (before, one line per picture).
// The case runs this program again with the refusing preload (hosts/RefuseStdThreads.c), which
// the run inside switches off and on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Net/ImageDecodeQueue.h"
#include "Platform/Runtime/Log.h"
#include "support/CannotRunHere.h"
#include "support/AddressSanitizer.h"
#include "support/NetworkNamespace.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

using platform::net::ImageDecodeQueue;

constexpr const char* kRefusedInnerFlag = "OTV_REFUSED_DECODING_INNER_DONE";
constexpr const char* kRefusedLine = "Image decoding: could not start a thread: Resource temporarily unavailable";

TEST(RefusedDecodingThreadTest, IsToldOnceUntilADecodingThreadStartsAgain) {
  if (std::getenv(kRefusedInnerFlag)) OTV_CANNOT_RUN_HERE("this is the run inside the run the case above starts");
  if (kUnderAddressSanitizer) OTV_CANNOT_RUN_HERE("the sanitizer's own thread start comes before the preloaded one");
  ScratchFolder folder;
  const std::string done = folder.file("done").string();
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  const auto status = runToEnd({self, "--gtest_filter=RefusedDecodingThreadTest.Inner"},
                               PeerProcess::Options{{std::string("LD_PRELOAD=") + OTV_REFUSE_STD_THREADS,
                                                     std::string(kRefusedInnerFlag) + "=" + done},
                                                    {},
                                                    true},
                               60);
  EXPECT_EQ(status, 0) << "the run with threads refused failed";
  EXPECT_TRUE(std::filesystem::remove(done)) << "the run with threads refused did not get to its end";
}

TEST(RefusedDecodingThreadTest, Inner) {
  const char* done = std::getenv(kRefusedInnerFlag);
  if (!done) OTV_CANNOT_RUN_HERE("runs only in the run the case above starts");
  auto* refusing = static_cast<volatile int*>(dlsym(RTLD_DEFAULT, "otv_refuse_std_threads"));
  ASSERT_NE(refusing, nullptr) << "the refusing preload is not there";
  const auto job = [] { return ImageDecodeQueue::Job([]() -> std::function<void()> { return {}; }); };
  platform::runtime::LogCapture log;

  {
    ImageDecodeQueue queue(ImageDecodeQueue::HandBack::onWait);
    for (int picture = 0; picture < 5; ++picture) EXPECT_FALSE(queue.submit(job()));
  }
  ImageDecodeQueue another(ImageDecodeQueue::HandBack::onWait);
  EXPECT_FALSE(another.submit(job()));
  EXPECT_EQ(log.lines(), std::vector<std::string>{kRefusedLine}) << "six pictures, one refusal told";

  *refusing = 0;
  {
    ImageDecodeQueue queue(ImageDecodeQueue::HandBack::onWait);
    EXPECT_TRUE(queue.submit(job()));
    queue.waitUntilIdle();
  }
  *refusing = 1;
  for (int picture = 0; picture < 3; ++picture) EXPECT_FALSE(another.submit(job()));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{kRefusedLine, kRefusedLine}))
      << "a thread started in between: the next refusal is told again, once";
  std::ofstream(done) << "done";
}

}  // namespace
}  // namespace otvtest
