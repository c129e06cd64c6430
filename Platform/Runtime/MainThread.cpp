#include "Platform/Runtime/MainThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform::runtime {

bool MainThread::isCurrent() {
  // Trivially destructible, so it stays readable while the process exits.
  static std::atomic<std::thread::id> main{};
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  // The first caller claims the thread; everyone compares against the claim.
  return main.compare_exchange_strong(expected, self) || expected == self;
}

void MainThread::offMainThread(const char* what) {
  std::fprintf(stderr, "%s called off the main thread\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform::runtime
