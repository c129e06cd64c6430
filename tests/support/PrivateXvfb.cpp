#include "support/PrivateXvfb.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace otvtest {

std::optional<std::string> PrivateXvfb::start() {
  g_setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", TRUE);
  std::vector<char*> argv = {
      const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("1"),
      const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        const_cast<char*>("-screen"),
      const_cast<char*>("0"),         const_cast<char*>("640x480x24"), nullptr};
  int out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, argv.data(), nullptr,
          GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
          &pid_, nullptr, &out, nullptr, &error)) {
    std::string problem = std::string("cannot start Xvfb: ") + error->message;
    g_error_free(error);
    return problem;
  }
  std::string number;
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') number += c;
  close(out);
  if (number.empty()) return std::string("Xvfb did not report its display");
  g_setenv("DISPLAY", (":" + number).c_str(), TRUE);
  return std::nullopt;
}

void PrivateXvfb::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
  pid_ = 0;
}

}  // namespace otvtest
