#include "Platform/Runtime/WorkerThread.h"

#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "Platform/Runtime/Log.h"

namespace platform::runtime {

namespace {

// The names whose last thread was refused and said so.
std::mutex refusedLock;
std::set<std::string, std::less<>>& refused() {
  static auto* names = new std::set<std::string, std::less<>>;
  return *names;
}

}  // namespace

std::optional<std::thread> startWorkerThread(std::string_view who, std::function<void()> body) {
  try {
    std::thread started(std::move(body));
    std::lock_guard<std::mutex> guard(refusedLock);
    if (const auto found = refused().find(who); found != refused().end()) refused().erase(found);
    return started;
  } catch (const std::system_error& refusal) {
    {
      std::lock_guard<std::mutex> guard(refusedLock);
      if (!refused().emplace(who).second) return std::nullopt;
    }
    Log::line(std::string(who) + ": could not start a thread: " + refusal.code().message());
    return std::nullopt;
  }
}

}  // namespace platform::runtime
