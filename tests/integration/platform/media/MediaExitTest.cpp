// The media side of a process's exit, each case in a child process of its own: the pipelines that
// players hold and that they let go of are stopped before the libraries end, from whichever thread
// the process exits; and a pipeline that never stops, or a stop that cannot get a thread, ends the
// process within the exit's bound, with its exit status and one line.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include "HeldPipeline.h"
#include "Platform/Media/MediaExit.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Media/PipelinesAtExit.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/MainThread.h"
#include "support/AddressSanitizer.h"
#include "support/CannotRunHere.h"
#include "support/RefusedStdThreads.h"

namespace otvtest {
namespace {

using platform::media::MediaExit;
using platform::media::PipelinesAtExit;
using platform::media::PipelineTeardown;
using namespace std::chrono_literals;

constexpr int kStatus = 7;
const auto kBound = std::chrono::duration<double>(MediaExit::kWaitSeconds);
// Long past the bound: a stop that waits for it shows as a slow exit, not as a hang.
const auto kNever = std::chrono::duration_cast<std::chrono::milliseconds>(3 * kBound);

Gate* exitGate = nullptr;
std::atomic<bool> exitPipelineFreed{false};

// Registered before the media side's exit handler, so it runs after that one, as the C library's
// end of the libraries does.
void tellWhatTheMediaExitLeft() {
  std::fprintf(stderr, "after the media exit: streaming thread %s, pipeline %s\n",
               exitGate->released() ? "let go" : "held", exitPipelineFreed ? "freed" : "kept");
}

// In the child: a playing pipeline whose streaming thread the gate holds, then watched.
GstElement* heldPipelineForExit(Gate& gate) {
  // This thread is the main one, as a host's first call to the SDK makes it.
  (void)platform::runtime::MainThread::isCurrent();
  gst_init(nullptr, nullptr);
  platform::runtime::Log::setSink(
      [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
  exitGate = &gate;
  std::atexit(&tellWhatTheMediaExitLeft);
  GstElement* pipeline = playingPipeline(&gate);
  if (pipeline == nullptr || !gate.entered()) std::_Exit(3);
  g_object_weak_ref(
      G_OBJECT(pipeline), [](gpointer, GObject*) { exitPipelineFreed = true; }, nullptr);
  return pipeline;
}

[[noreturn]] void exitOn(bool anotherThread) {
  if (anotherThread) {
    std::thread([] { std::exit(kStatus); }).detach();
    while (true) pause();
  }
  std::exit(kStatus);
}

struct ExitCase {
  std::string name;
  bool letGo;          // handed to the teardown thread (else still held by its player)
  bool stops;          // its streaming thread lets go 300 ms into the exit (else never)
  bool anotherThread;  // the process exits from a thread other than the main one
  std::string told;
};
void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.name; }

class MediaExitTest : public ::testing::TestWithParam<ExitCase> {
 protected:
  MediaExitTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(MediaExitTest, StopsThePipelinesBeforeTheLibrariesEndWithinTheBound) {
  const ExitCase& row = GetParam();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        // Never destroyed: ending a condition variable waits for its waiters.
        Gate& gate = *new Gate(row.stops ? std::chrono::milliseconds(10s) : kNever);
        GstElement* pipeline = heldPipelineForExit(gate);
        if (row.letGo) {
          PipelineTeardown::stopAndRelease(pipeline);
        } else {
          PipelinesAtExit::add(pipeline);
        }
        if (row.stops) {
          std::thread([&gate] {
            std::this_thread::sleep_for(300ms);
            gate.open();
          }).detach();
        }
        exitOn(row.anotherThread);
      },
      ::testing::ExitedWithCode(kStatus), row.told);
  const auto took = std::chrono::steady_clock::now() - started;
  // The child's own start comes on top of the bound.
  if (!row.stops) {
    EXPECT_LT(took, 2 * kBound) << "the exit waited past its bound";
  }
}

INSTANTIATE_TEST_SUITE_P(
    HeldAndLetGo, MediaExitTest,
    ::testing::Values(
        ExitCase{"HeldStopsFromMain", false, true, false, "after the media exit: streaming thread let go"},
        ExitCase{"HeldStopsFromAnotherThread", false, true, true, "after the media exit: streaming thread let go"},
        ExitCase{"LetGoStopsFromMain", true, true, false, "after the media exit: .* pipeline freed"},
        ExitCase{"LetGoStopsFromAnotherThread", true, true, true, "after the media exit: .* pipeline freed"},
        ExitCase{"HeldNeverStops", false, false, false,
                 "MediaExit: the process ends now, [0-9.]+ s into its exit, before its libraries end: 1 pipeline "
                 "still stopping\n$"},
        ExitCase{"HeldNeverStopsFromAnotherThread", false, false, true, "1 pipeline still stopping\n$"},
        ExitCase{"LetGoNeverStops", true, false, false,
                 "1 pipeline let go of set aside \\(its stop never ended\\)\n$"}),
    [](const auto& info) { return info.param.name; });

// The system refuses every thread the exit could stop the pipelines on (no memory for a thread's
// stack, a limit reached). Run inside with every std::thread refused (support/RefusedStdThreads.h).
TEST(MediaExitWithoutThreadsTest, EndsAtOnceWhenNoThreadCanStopThePipelines) {
  if (kUnderAddressSanitizer) OTV_CANNOT_RUN_HERE("the sanitizer's own thread start comes before the preloaded one");
  const RefusedThreadsRun run = runWithStdThreadsRefused(
      OTV_REFUSE_STD_THREADS, "MediaExitWithoutThreadsTest.InnerEndsAtOnceWhenNoThreadCanStopThePipelines", 120);
  EXPECT_EQ(run.status, kStatus) << run.transcript();
  EXPECT_TRUE(std::regex_search(run.errors, std::regex("1 pipeline not stopped \\(no thread to stop them on\\)\n$")))
      << run.transcript();
  const std::optional<double> exiting = run.secondsFrom("exits now");
  ASSERT_TRUE(exiting.has_value()) << run.transcript();
  EXPECT_LT(*exiting, kBound.count()) << "the exit waited for a pipeline it cannot stop";
}

TEST(MediaExitWithoutThreadsTest, InnerEndsAtOnceWhenNoThreadCanStopThePipelines) {
  if (!stdThreadsCanBeRefused()) OTV_CANNOT_RUN_HERE("runs only in the run the case above starts");
  Gate& gate = *new Gate(kNever);
  PipelinesAtExit::add(heldPipelineForExit(gate));
  refuseStdThreads(true);
  std::printf("exits now\n");
  std::fflush(stdout);
  std::exit(kStatus);
}

}  // namespace
}  // namespace otvtest
