#include "ConsoleCommands.h"

#include <glib.h>

#include <sstream>

namespace demo {

ConsoleCommands::ConsoleCommands(Handlers handlers) : handlers_(std::move(handlers)) {
  channel_ = g_io_channel_unix_new(0);
  watch_ = g_io_add_watch(channel_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          reinterpret_cast<GIOFunc>(&ConsoleCommands::onInput), this);
}

ConsoleCommands::~ConsoleCommands() {
  if (watch_) g_source_remove(watch_);
  g_io_channel_unref(channel_);
}

int ConsoleCommands::onInput(GIOChannel* channel, int condition, void* self) {
  auto* commands = static_cast<ConsoleCommands*>(self);
  if (condition & G_IO_IN) {
    gchar* text = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && text) {
      std::string line(text, length);
      g_free(text);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      commands->handle(line);
      return TRUE;
    }
    g_free(text);
    if (status == G_IO_STATUS_AGAIN) return TRUE;
  }
  commands->watch_ = 0;
  return FALSE;
}

void ConsoleCommands::handle(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command.empty()) return;
  if (command == "quit") {
    handlers_.quit();
    return;
  }
  double x = 0;
  double y = 0;
  if (command == "tap" && words >> x >> y) {
    handlers_.tap(platform::ui::Point{x, y});
    return;
  }
  handlers_.problem("unknown command \"" + line + "\" (try \"tap X Y\" or \"quit\")");
}

}  // namespace demo
