#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace otvtest {

/// A helper program a test runs beside itself (a loopback server, a second client, a virtual
/// display), with its stdin and stdout as pipes to the test.
///
/// The process starts in the constructor (which throws std::runtime_error when it cannot) and
/// ends with the object: its stdin is closed (well-behaved peers stop then), and a process still
/// running after a short grace time gets SIGTERM and then SIGKILL; it is always reaped. Every
/// wait is bounded by the time the caller gives.
///
/// Its stderr, unless left out, is passed on to this program's as it comes (by a thread of the
/// object's own), and its last few KiB are kept for the message of a failed start.
class PeerProcess {
 public:
  /// The bound for a peer's start (its first line), generous for a busy machine: two cores under a
  /// parallel test run. The wait ends as soon as the line comes, or the peer exits.
  static constexpr double kStartSeconds = 60;

  struct Options {
    /// Extra environment entries, "NAME=value"; they replace inherited entries of the same name.
    std::vector<std::string> environment;
    /// Where the process starts (the test's own working folder when empty).
    std::string workingDirectory;
    /// Keep the peer's stderr (else it goes to /dev/null).
    bool showErrors = true;
  };

  /// Starts `command[0]` (looked up in PATH) with `command` as its arguments.
  explicit PeerProcess(const std::vector<std::string>& command, const Options& options);
  explicit PeerProcess(const std::vector<std::string>& command) : PeerProcess(command, Options{}) {}
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  pid_t pid() const { return pid_; }
  /// The read end of the peer's stdout, for callers that watch it themselves.
  int stdoutDescriptor() const { return stdout_; }

  /// The next line the peer prints (without its newline), waiting at most `seconds`; nothing on
  /// time-out or at the end of its output.
  std::optional<std::string> readLine(double seconds);
  /// Reads lines until one starts with `prefix` and returns the number after it (a port, a
  /// display); nothing when none comes within `seconds`.
  std::optional<int> readNumberAfter(const std::string& prefix, double seconds);
  /// As readNumberAfter, but a peer that does not report is an error: throws std::runtime_error
  /// naming the command, saying whether it exited (and how) or did not report within `seconds`,
  /// and ending with the last of its stderr.
  int awaitNumberAfter(const std::string& prefix, double seconds = kStartSeconds);
  /// The last few KiB of the peer's stderr so far (empty when it is left out).
  std::string errorsSoFar() const;

  /// Writes `line` and a newline to the peer's stdin; false when the peer no longer reads it.
  bool writeLine(const std::string& line);

  /// Waits at most `seconds` for the peer to exit by itself; its exit status (128 + the signal
  /// when killed), or nothing while it still runs.
  std::optional<int> waitForExit(double seconds);
  /// Ends the peer as the destructor does (idempotent); its exit status.
  int terminate();

 private:
  std::optional<std::string> takeBufferedLine();
  // The first line that starts with `prefix`, read within `seconds`.
  std::optional<std::string> lineStartingWith(const std::string& prefix, double seconds);
  void passErrorsOn();
  void waitForErrorsToEnd(double seconds);
  void endErrors();

  std::string command_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffered_;
  bool outputEnded_ = false;
  std::optional<int> exitStatus_;

  int stderr_ = -1;
  int wake_[2] = {-1, -1};
  std::thread errorsThread_;
  mutable std::mutex errorsLock_;
  std::condition_variable errorsEnded_;
  bool errorsDone_ = false;
  std::string errorsTail_;
};

}  // namespace otvtest
