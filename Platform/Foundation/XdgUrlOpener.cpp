#include "Platform/Foundation/XdgUrlOpener.h"

#include <glib.h>
#include <spawn.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "Platform/Runtime/Log.h"

extern char** environ;

namespace platform::foundation {
namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool XdgUrlOpener::isOpenable(const Url& url) {
  if (!url.scheme() || !url.host() || url.host()->empty()) return false;
  std::string scheme = lowercase(*url.scheme());
  return scheme == "http" || scheme == "https";
}

bool XdgUrlOpener::open(const Url& url) {
  if (!isOpenable(url)) {
    runtime::Log::line("UrlOpener: refused to open a URL that is not http or https (scheme \"" +
                       url.scheme().value_or("") + "\")");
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
