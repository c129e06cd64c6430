#pragma once

namespace platform::media {

/// What the media side does while the process exits: one exit handler, one order, one deadline.
///
/// While a process exits (a return from `main`, or `exit` on any thread), the C library first
/// runs the exit handlers and then ends the loaded libraries one by one, marking each as not
/// started. A thread that loads a library in that second step (a streaming thread making the
/// element a stream needs next, whose GStreamer plugin it loads; a start-up reading its plugins)
/// starts again the libraries that library depends on: GLib's type system starts over inside the
/// ending process and aborts it ("cannot register existing fundamental type 'gchar'").
///
/// So the first media use (`MediaFramework::start`, `PipelinesAtExit::add`, a pipeline handed to
/// `PipelineTeardown`) arms one exit handler, which runs once, on the thread that exits, and in
/// this order:
///   1. every pipeline a player holds (`PipelinesAtExit`) is brought to the NULL state, which joins
///      its streaming threads; on a thread of its own, so that a streaming thread that never lets
///      go holds nothing but that thread;
///   2. the pipelines handed to the teardown thread (`PipelineTeardown`) are waited for, until each
///      is stopped and freed or set aside (its stop given up); a set-aside one is not waited for
///      but ends the process early, as a deadline passed does;
///   3. a media framework start-up still under way (`MediaFramework`) is waited for.
/// Nothing is freed then. All three share one deadline, `kWaitSeconds` after the handler began;
/// a step with nothing to do waits for nothing.
///
/// Past the deadline, with a pipeline set aside, or when the system refuses the thread of step 1,
/// one console line says
/// what was still under way and the process ends at once (`_exit`, with the status it was exiting
/// with, after standard output and error are flushed): no library ends while a streaming thread
/// may still load a plugin. Exit handlers registered before the first media use, and statics made
/// before it, do not run then.
class MediaExit {
 public:
  static constexpr double kWaitSeconds = 5;

  /// Registers the exit handler, once per process. Any thread.
  static void arm();
};

}  // namespace platform::media
