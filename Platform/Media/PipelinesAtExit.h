#pragma once

typedef struct _GstElement GstElement;

namespace platform::media {

/// Stops the media pipelines' streaming threads when the process exits.
///
/// While a process exits (a return from `main`, or `exit`), the C library first runs the exit
/// handlers and then ends the loaded libraries one by one, marking each as not started. A thread
/// that loads a library in that second step (a streaming thread making the element a stream needs
/// next, whose GStreamer plugin it loads) starts again the libraries that library depends on:
/// GLib's type system starts over inside the ending process and aborts it ("cannot register
/// existing fundamental type 'gchar'", then an assertion in `_g_value_types_init`).
///
/// So every pipeline that may run is listed here, and an exit handler (registered with the first
/// one, so it runs before the libraries end) brings each listed pipeline to the NULL state, which
/// joins its streaming threads: no element is made after it. Nothing is freed then: the pipelines
/// and their players stay as they are while the process ends. When the process exits from
/// another thread than the main one, the handler leaves the pipelines alone.
///
/// Main thread only.
class PipelinesAtExit {
 public:
  /// Lists `pipeline` until `remove`.
  static void add(GstElement* pipeline);
  static void remove(GstElement* pipeline);
};

}  // namespace platform::media
