#include "Platform/Foundation/XdgUrlOpener.h"

#include <glib.h>
#include <spawn.h>
#include <sys/types.h>

#include <cstring>
#include <optional>
#include <string>

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"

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

}  // namespace

bool XdgUrlOpener::isOpenable(const Url& url) { return !refusal(url); }

bool XdgUrlOpener::open(const Url& url) {
  if (auto reason = refusal(url)) {
    runtime::Log::line("UrlOpener: refused to open " + *reason);
    return false;
  }
  std::string program = "xdg-open";
  std::string text = url.toString();
  char* argv[] = {program.data(), text.data(), nullptr};
  pid_t pid = 0;
  int failure = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (failure != 0) {
    runtime::Log::line("UrlOpener: refused, could not start xdg-open: " + std::string(std::strerror(failure)));
    return false;
  }
  // Reap the child when it exits so that no zombie is left behind.
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return true;
}

}  // namespace platform::foundation
