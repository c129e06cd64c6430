#include "Platform/Foundation/XdgUrlOpener.h"

#include <glib.h>
#include <spawn.h>
#include <sys/types.h>

#include <cstring>
#include <utility>

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

extern char** environ;

namespace platform::foundation {
namespace {

// Why `url` may not be opened, as the end of a console line; nothing when it may.
std::optional<std::string> refusal(const Url& url) {
  if (!url.hasHttpScheme()) {
    return "a URL that is not http or https (scheme " + quotedLogText(url.scheme().value_or("")) + ")";
  }
  if (!url.host() || url.host()->empty()) return "a URL without a host: " + quotedLogText(url.toString());
  return std::nullopt;
}

int launchXdgOpen(const std::string& url, std::function<void()> exited) {
  std::string program = "xdg-open";
  std::string text = url;
  char* argv[] = {program.data(), text.data(), nullptr};
  pid_t pid = 0;
  if (int failure = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)) return failure;
  // Reap the child when it exits so that no zombie is left behind, then tell the opener.
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      [](GPid child, gint, gpointer data) {
        g_spawn_close_pid(child);
        (*static_cast<std::function<void()>*>(data))();
      },
      new std::function<void()>(std::move(exited)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return 0;
}

}  // namespace

XdgUrlOpener::XdgUrlOpener() : XdgUrlOpener(launchXdgOpen) {}

XdgUrlOpener::XdgUrlOpener(Launcher launch) : launch_(std::move(launch)) {}

bool XdgUrlOpener::isOpenable(const Url& url) { return !refusal(url); }

bool XdgUrlOpener::open(const Url& url) {
  if (auto reason = refusal(url)) {
    runtime::Log::line("UrlOpener: refused to open " + *reason);
    return false;
  }
  if (*running_ >= kMaxRunning) {
    runtime::Log::line("UrlOpener: refused, " + std::to_string(*running_) + " opens are still running");
    return false;
  }
  const double now = runtime::RunLoop::main().now();
  if (lastStart_ && now - *lastStart_ < kMinInterval) {
    runtime::Log::line("UrlOpener: refused, the last open started less than a second ago");
    return false;
  }
  // Counted before the start: a process may end (and say so) before the launcher returns.
  ++*running_;
  if (int failure = launch_(url.toString(), [running = running_] { --*running; })) {
    --*running_;
    runtime::Log::line("UrlOpener: refused, could not start xdg-open: " + std::string(std::strerror(failure)));
    return false;
  }
  lastStart_ = now;
  return true;
}

}  // namespace platform::foundation
