#pragma once

#include "Platform/Runtime/RunLoop.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform::runtime {

/// RunLoop over a GLib main context (the default context unless told otherwise), so that
/// libraries which deliver on that context (libsoup, GStreamer bus watches, GIO) share the
/// SDK's one thread.
class GLibRunLoop final : public RunLoop {
 public:
  explicit GLibRunLoop(GMainContext* context = nullptr);
  ~GLibRunLoop() override;

  void post(Task task) override;
  void postFromAnyThread(Task task) override;
  /// True on the thread that owns the context: the one running it now.
  bool isLoopThread() const override;
  Timer schedule(double seconds, bool repeats, Task callback) override;
  double now() const override;
  double wallTime() const override;
  void run() override;
  void quit() override;
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override;

  GMainContext* context() const { return context_; }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
};

}  // namespace platform::runtime
