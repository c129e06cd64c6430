#include "Platform/Net/MainContextScope.h"

#include <glib.h>

namespace platform::net {

MainContextScope::MainContextScope() {
  if (auto* glib = dynamic_cast<runtime::GLibRunLoop*>(&runtime::RunLoop::main())) context_ = glib->context();
  if (context_) g_main_context_push_thread_default(context_);
}

MainContextScope::~MainContextScope() {
  if (context_) g_main_context_pop_thread_default(context_);
}

}  // namespace platform::net
