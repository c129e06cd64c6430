#include "support/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace otvtest {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The inherited environment with `extra` entries added or replacing those of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& added : extra) replaced = replaced || added.rfind(name, 0) == 0;
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

// The most of a peer's stderr kept for the message of a failed start.
constexpr std::size_t kErrorsKept = 4096;

bool writeAll(int descriptor, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = write(descriptor, data + written, size - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The number `line` holds from `at` on.
std::optional<int> numberAfter(const std::string& line, std::size_t at) {
  try {
    return std::stoi(line.substr(at));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& command, const Options& options) : command_(joined(command)) {
  if (command.empty()) throw std::runtime_error("PeerProcess: no command");
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int errors[2] = {-1, -1};
  const auto closeAll = [&] {
    for (int* descriptor : {&in[0], &in[1], &out[0], &out[1], &errors[0], &errors[1], &wake_[0], &wake_[1]}) {
      if (*descriptor >= 0) close(*descriptor);
      *descriptor = -1;
    }
  };
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      (options.showErrors && (pipe2(errors, O_CLOEXEC) != 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0))) {
    closeAll();
    throw std::runtime_error("PeerProcess: pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (options.showErrors)
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = environmentWith(options.environment);
  auto argv = pointers(arguments);
  auto envp = pointers(environment);
  const int spawned = posix_spawnp(&pid_, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    closeAll();
    throw std::runtime_error("PeerProcess: cannot start " + arguments[0] + ": " + std::strerror(spawned));
  }
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  // A peer that exits early must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  if (options.showErrors) {
    close(errors[1]);
    stderr_ = errors[0];
    errorsThread_ = std::thread([this] { passErrorsOn(); });
  }
}

PeerProcess::~PeerProcess() { terminate(); }

void PeerProcess::passErrorsOn() {
  // Once woken (the peer was reaped) what is still readable is passed on, but in no more than this
  // many reads: a process the peer left behind may hold its stderr open and go on writing.
  constexpr int kReadsAfterWake = 64;
  int readsAfterWake = 0;
  bool woken = false;
  for (;;) {
    pollfd ready[2] = {{stderr_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    woken = woken || ready[1].revents != 0;
    if (ready[0].revents == 0) {
      if (woken) break;
      continue;
    }
    if (woken && ++readsAfterWake > kReadsAfterWake) break;
    char chunk[4096];
    const ssize_t got = read(stderr_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    writeAll(STDERR_FILENO, chunk, static_cast<std::size_t>(got));
    std::lock_guard<std::mutex> guard(errorsLock_);
    errorsTail_.append(chunk, static_cast<std::size_t>(got));
    if (errorsTail_.size() > kErrorsKept) errorsTail_.erase(0, errorsTail_.size() - kErrorsKept);
  }
  std::lock_guard<std::mutex> guard(errorsLock_);
  errorsDone_ = true;
  errorsEnded_.notify_all();
}

void PeerProcess::waitForErrorsToEnd(double seconds) {
  std::unique_lock<std::mutex> lock(errorsLock_);
  errorsEnded_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return errorsDone_; });
}

void PeerProcess::endErrors() {
  if (!errorsThread_.joinable()) return;
  // The peer's last words (a traceback as it exits) are let through first.
  waitForErrorsToEnd(1);
  writeAll(wake_[1], "x", 1);
  errorsThread_.join();
  for (int* descriptor : {&stderr_, &wake_[0], &wake_[1]}) {
    close(*descriptor);
    *descriptor = -1;
  }
}

std::string PeerProcess::errorsSoFar() const {
  std::lock_guard<std::mutex> guard(errorsLock_);
  return errorsTail_;
}

int PeerProcess::awaitNumberAfter(const std::string& prefix, double seconds) {
  if (const auto line = lineStartingWith(prefix, seconds)) {
    if (const auto number = numberAfter(*line, prefix.size())) return *number;
    throw std::runtime_error("peer `" + command_ + "` printed \"" + *line + "\", with no number after \"" + prefix +
                             "\"");
  }
  std::ostringstream what;
  what << "peer `" << command_ << "` ";
  if (outputEnded_) {
    const auto status = waitForExit(5);
    if (status)
      what << "exited (status " << *status << ", 128 + a signal when killed)";
    else
      what << "closed its output";
    what << " before it printed \"" << prefix << "<number>\"";
    // Its last words are on their way through the pipe.
    if (stderr_ >= 0) waitForErrorsToEnd(1);
  } else {
    what << "did not print \"" << prefix << "<number>\" within " << seconds << " s";
  }
  if (stderr_ < 0) {
    what << " (its stderr is left out)";
  } else if (const std::string errors = errorsSoFar(); errors.empty()) {
    what << "; it wrote nothing to stderr";
  } else {
    what << "; the last of its stderr:\n" << errors;
  }
  throw std::runtime_error(what.str());
}

std::optional<std::string> PeerProcess::takeBufferedLine() {
  const auto newline = buffered_.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::string line = buffered_.substr(0, newline);
  buffered_.erase(0, newline + 1);
  return line;
}

std::optional<std::string> PeerProcess::readLine(double seconds) {
  const auto deadline = deadlineAfter(seconds);
  for (;;) {
    if (auto line = takeBufferedLine()) return line;
    if (outputEnded_ || stdout_ < 0) return std::nullopt;
    pollfd ready{stdout_, POLLIN, 0};
    const int polled = poll(&ready, 1, millisecondsUntil(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = read(stdout_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      outputEnded_ = true;
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> PeerProcess::lineStartingWith(const std::string& prefix, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  while (auto line = readLine(millisecondsUntil(deadline) / 1000.0)) {
    if (line->rfind(prefix, 0) == 0) return line;
  }
  return std::nullopt;
}

std::optional<int> PeerProcess::readNumberAfter(const std::string& prefix, double seconds) {
  const auto line = lineStartingWith(prefix, seconds);
  return line ? numberAfter(*line, prefix.size()) : std::nullopt;
}

bool PeerProcess::writeLine(const std::string& line) {
  if (stdin_ < 0) return false;
  const std::string text = line + "\n";
  return writeAll(stdin_, text.data(), text.size());
}

std::optional<int> PeerProcess::waitForExit(double seconds) {
  if (exitStatus_ || pid_ <= 0) return exitStatus_;
  const auto deadline = deadlineAfter(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      exitStatus_ = done == pid_ ? statusOf(status) : -1;
      return exitStatus_;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int PeerProcess::terminate() {
  if (stdin_ >= 0) {
    close(stdin_);
    stdin_ = -1;
  }
  if (pid_ > 0 && !exitStatus_) {
    if (!waitForExit(1)) {
      kill(pid_, SIGTERM);
      if (!waitForExit(3)) {
        kill(pid_, SIGKILL);
        waitForExit(5);
      }
    }
  }
  if (stdout_ >= 0) {
    close(stdout_);
    stdout_ = -1;
  }
  endErrors();
  return exitStatus_.value_or(-1);
}

}  // namespace otvtest
