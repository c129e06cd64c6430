#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <thread>

namespace platform::runtime {

/// Starts every thread of the SDK's own.
///
/// `body` runs on a new thread, which the caller joins or detaches. When the system refuses a
/// thread (no memory for its stack, a limit on threads: `std::thread` throws `std::system_error`),
/// nothing starts, `body` is dropped on the calling thread and one console line says so:
/// "<who>: could not start a thread: <reason>", once for `who` until a thread for `who` starts
/// again (a caller that tries again at each job, as the picture decoding does, writes no line per
/// job). Nothing is thrown: the caller goes on without the thread (and may try again later). Any
/// thread.
std::optional<std::thread> startWorkerThread(std::string_view who, std::function<void()> body);

}  // namespace platform::runtime
