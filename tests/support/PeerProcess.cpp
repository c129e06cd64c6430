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

int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

PeerProcess::PeerProcess(const std::vector<std::string>& command, const Options& options) {
  if (command.empty()) throw std::runtime_error("PeerProcess: no command");
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("PeerProcess: pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    throw std::runtime_error("PeerProcess: pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!options.showErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = environmentWith(options.environment);
  auto argv = pointers(arguments);
  auto envp = pointers(environment);
  const int spawned = posix_spawnp(&pid_, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  if (spawned != 0) {
    pid_ = -1;
    close(stdin_);
    close(stdout_);
    throw std::runtime_error("PeerProcess: cannot start " + arguments[0] + ": " + std::strerror(spawned));
  }
  // A peer that exits early must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

PeerProcess::~PeerProcess() { terminate(); }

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

std::optional<int> PeerProcess::readNumberAfter(const std::string& prefix, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  while (auto line = readLine(millisecondsUntil(deadline) / 1000.0)) {
    if (line->rfind(prefix, 0) != 0) continue;
    try {
      return std::stoi(line->substr(prefix.size()));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool PeerProcess::writeLine(const std::string& line) {
  if (stdin_ < 0) return false;
  const std::string text = line + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = write(stdin_, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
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
  return exitStatus_.value_or(-1);
}

}  // namespace otvtest
