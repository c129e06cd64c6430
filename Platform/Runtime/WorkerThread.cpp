#include "Platform/Runtime/WorkerThread.h"

#include <string>
#include <system_error>
#include <utility>

#include "Platform/Runtime/Log.h"

namespace platform::runtime {

std::optional<std::thread> startWorkerThread(std::string_view who, std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& refused) {
    Log::line(std::string(who) + ": could not start a thread: " + refused.code().message());
    return std::nullopt;
  }
}

}  // namespace platform::runtime
