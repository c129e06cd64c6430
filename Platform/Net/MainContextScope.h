#pragma once

#include "Platform/Runtime/GLibRunLoop.h"
#include "Platform/Runtime/RunLoop.h"

typedef struct _GMainContext GMainContext;

namespace platform::net {

/// Makes the main run loop's GLib context the thread-default one for the scope, so that GIO
/// and libsoup deliver what is started inside it on the main loop.
class MainContextScope {
 public:
  MainContextScope();
  ~MainContextScope();
  MainContextScope(const MainContextScope&) = delete;
  MainContextScope& operator=(const MainContextScope&) = delete;

 private:
  GMainContext* context_ = nullptr;
};

}  // namespace platform::net
