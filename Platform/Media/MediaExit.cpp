#include "Platform/Media/MediaExit.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "Platform/Media/MediaFramework.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Media/PipelinesAtExit.h"
#include "Platform/Runtime/Log.h"

namespace platform::media {

namespace {

std::atomic<bool> ran{false};

std::string pipelines(std::size_t count) { return std::to_string(count) + (count == 1 ? " pipeline" : " pipelines"); }

// `on_exit` rather than `atexit`: the status is kept should the process have to end early.
void runAtExit(int status, void*) {
  if (ran.exchange(true)) return;
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(MediaExit::kWaitSeconds));
  const PipelinesAtExit::Outcome held = PipelinesAtExit::stopAll(deadline);
  // Without that stop the process ends early anyway: nothing else is worth a wait then.
  const auto rest = held.threadRefused ? began : deadline;
  const PipelineTeardown::ExitOutcome handedOver = PipelineTeardown::finishForExit(rest);
  const bool startingUp = !MediaFramework::finishForExit(rest);
  if (held.left == 0 && handedOver.left == 0 && handedOver.setAside == 0 && !startingUp) return;

  std::string still;
  const auto tell = [&still](const std::string& what) { still += (still.empty() ? "" : ", ") + what; };
  if (held.left > 0)
    tell(pipelines(held.left) + (held.threadRefused ? " not stopped (no thread to stop them on)" : " still stopping"));
  if (handedOver.left > 0)
    tell(pipelines(handedOver.left) + (handedOver.threadRefused ? " let go of not stopped (no thread to stop them on)"
                                                                : " let go of still stopping"));
  if (handedOver.setAside > 0)
    tell(pipelines(handedOver.setAside) + " let go of set aside (" + (handedOver.setAside == 1 ? "its" : "their") +
         " stop never ended)");
  if (startingUp) tell("the media framework still starting");
  char after[32];
  std::snprintf(after, sizeof after, "%.1f",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  runtime::Log::line(std::string("MediaExit: the process ends now, ") + after +
                     " s into its exit, before its libraries end: " + still);
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

void MediaExit::arm() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (on_exit(&runAtExit, nullptr) != 0) runtime::Log::line("MediaExit: could not register the exit handler");
  });
}

}  // namespace platform::media
