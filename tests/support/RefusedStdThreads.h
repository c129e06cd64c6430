#pragma once

#include <optional>
#include <string>
#include <vector>

namespace otvtest {

/// One case of this test program run again in a process of its own with the refusing preload
/// (hosts/RefuseStdThreads.c): there every thread that `std::thread` would start is refused with
/// EAGAIN, as the system refuses one when it has no memory for its stack or the process reached its
/// limit, whatever else the process maps or frees meanwhile. The threads GLib and GStreamer start
/// start as usual. The case inside is named Inner* (CTest does not list it) and skips unless
/// `stdThreadsCanBeRefused`; it lets threads start again, and refuses them again, with
/// `refuseStdThreads`.
///
/// Not under AddressSanitizer: the sanitizer's own thread start comes before the preloaded one.
struct RefusedThreadsRun {
  /// Its exit status (128 + the signal when killed), or none when it still ran after the bound
  /// (it is ended then).
  std::optional<int> status;
  /// Its stdout, line by line, and the seconds after the start at which each line came.
  std::vector<std::string> lines;
  std::vector<double> linesAt;
  /// The seconds after the start at which its output ended (it exited, or was ended).
  double endedAt = 0;
  /// The last few KiB of its stderr.
  std::string errors;

  /// The seconds from the first stdout line that is `line` to the end of the run; none when it
  /// never printed it.
  std::optional<double> secondsFrom(const std::string& line) const;
  /// Every stdout line and the end of stderr, for failure messages.
  std::string transcript() const;
};

/// Runs `testCase` ("Suite.Case") of this program with the preload at `preload`, at most `seconds`.
RefusedThreadsRun runWithStdThreadsRefused(const std::string& preload, const std::string& testCase, double seconds);

/// In the run inside: whether the refusing preload is loaded in this process.
bool stdThreadsCanBeRefused();
/// In the run inside: refuses every thread `std::thread` would start from now on (`true`, as from
/// the process's start), or lets them start again (`false`).
void refuseStdThreads(bool refuse);

}  // namespace otvtest
