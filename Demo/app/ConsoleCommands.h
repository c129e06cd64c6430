#pragma once

#include <functional>
#include <string>

#include "Platform/UI/Geometry.h"

typedef struct _GIOChannel GIOChannel;

namespace demo {

/// Commands read from standard input while the demo runs, one a line: "tap X Y" (a point of the
/// player) and "quit". Anything else gets one line saying so through `problem`. Stops reading at
/// the end of the input. Lines are read on the main loop; main thread only.
class ConsoleCommands {
 public:
  struct Handlers {
    std::function<void(platform::ui::Point)> tap;
    std::function<void()> quit;
    std::function<void(const std::string&)> problem;
  };

  explicit ConsoleCommands(Handlers handlers);
  ~ConsoleCommands();
  ConsoleCommands(const ConsoleCommands&) = delete;
  ConsoleCommands& operator=(const ConsoleCommands&) = delete;

 private:
  static int onInput(GIOChannel* channel, int condition, void* self);
  void handle(const std::string& line);

  Handlers handlers_;
  GIOChannel* channel_ = nullptr;
  unsigned watch_ = 0;
};

}  // namespace demo
