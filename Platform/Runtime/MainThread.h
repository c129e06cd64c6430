#pragma once

namespace platform::runtime {

/// The one thread the SDK runs on, and the debug builds' check that main-thread-only calls come
/// from it.
///
/// The main thread is the thread that made the process's first main-thread-only call (a host's
/// first `OrvaneTV::player()`, a test's first service): the thread that runs the GLib main
/// context, as every caller must. Thread safe.
class MainThread {
 public:
  /// True on the main thread; the first thread that asks becomes it.
  static bool isCurrent();

  /// Debug builds: on any other thread, writes "<what> called off the main thread" to standard
  /// error and aborts, so the wrong caller is seen where it calls. Release builds: nothing.
  static void check(const char* what) {
#ifndef NDEBUG
    if (!isCurrent()) offMainThread(what);
#else
    (void)what;
#endif
  }

 private:
  [[noreturn]] static void offMainThread(const char* what);
};

}  // namespace platform::runtime
