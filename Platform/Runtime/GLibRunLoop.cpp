#include "Platform/Runtime/GLibRunLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace platform::runtime {

namespace {

struct PostedTask {
  RunLoop::Task task;
};

gboolean runPosted(gpointer data) {
  auto* posted = static_cast<PostedTask*>(data);
  if (posted->task) posted->task();
  return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) { delete static_cast<PostedTask*>(data); }

struct TimerSource {
  std::shared_ptr<Timer::State> state;
  RunLoop::Task callback;
};

gboolean fireTimer(gpointer data) {
  auto* timer = static_cast<TimerSource*>(data);
  if (timer->state->cancelled) return G_SOURCE_REMOVE;
  timer->state->fired = true;
  // The callback may cancel its own timer; keep the callable alive while it runs.
  RunLoop::Task callback = timer->callback;
  callback();
  return (timer->state->repeats && !timer->state->cancelled) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void deleteTimer(gpointer data) {
  auto* timer = static_cast<TimerSource*>(data);
  // The source is gone from its context: nothing is left for a cancel to release.
  timer->state->onCancel = nullptr;
  delete timer;
}

// Holds one reference on a source for as long as a cancel may still need it.
struct SourceReference {
  explicit SourceReference(GSource* s) : source(g_source_ref(s)) {}
  ~SourceReference() { g_source_unref(source); }
  SourceReference(const SourceReference&) = delete;
  SourceReference& operator=(const SourceReference&) = delete;
  GSource* source;
};

}  // namespace

GLibRunLoop::GLibRunLoop(GMainContext* context)
    : context_(g_main_context_ref(context ? context : g_main_context_default())),
      loop_(g_main_loop_new(context_, FALSE)) {}

GLibRunLoop::~GLibRunLoop() {
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GLibRunLoop::post(Task task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runPosted, new PostedTask{std::move(task)}, deletePosted);
  g_source_attach(source, context_);
  g_source_unref(source);
}

// A source attaches to a context from any thread, and wakes the context up.
void GLibRunLoop::postFromAnyThread(Task task) { post(std::move(task)); }

bool GLibRunLoop::isLoopThread() const { return g_main_context_is_owner(context_); }

Timer GLibRunLoop::schedule(double seconds, bool repeats, Task callback) {
  auto state = std::make_shared<Timer::State>();
  state->repeats = repeats;
  double ms = std::isfinite(seconds) && seconds > 0 ? std::ceil(seconds * 1000.0) : 0.0;
  GSource* source = g_timeout_source_new(static_cast<guint>(std::min(ms, 4.0e9)));
  g_source_set_callback(source, fireTimer, new TimerSource{state, std::move(callback)}, deleteTimer);
  g_source_attach(source, context_);
  // A cancelled timer leaves the context at once instead of lingering until its due time.
  auto reference = std::make_shared<SourceReference>(source);
  state->onCancel = [reference] { g_source_destroy(reference->source); };
  g_source_unref(source);
  return Timer(state);
}

double GLibRunLoop::now() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

double GLibRunLoop::wallTime() const { return static_cast<double>(g_get_real_time()) / 1e6; }

void GLibRunLoop::run() { g_main_loop_run(loop_); }

void GLibRunLoop::quit() { g_main_loop_quit(loop_); }

bool GLibRunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const double deadline = now() + timeoutSeconds;
  bool timedOut = false;
  Timer wake = schedule(timeoutSeconds, false, [&timedOut] { timedOut = true; });
  while (!done() && !timedOut && now() < deadline) {
    g_main_context_iteration(context_, TRUE);
  }
  wake.cancel();
  return done();
}

}  // namespace platform::runtime
