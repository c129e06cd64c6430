// Preloaded into a host by the thread tests: every thread that `std::thread` would start is
// refused with EAGAIN, as the system does when it has no memory for a thread's stack or the
// process reached its limit. Threads started otherwise (GLib's, GStreamer's) start as usual.
// A test run inside the host starts them again by setting `otv_refuse_std_threads` (found with
// dlsym) to 0, and refuses them again by setting it back to 1.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <string.h>

typedef int (*Create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

volatile int otv_refuse_std_threads = 1;

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  static Create next;
  if (next == NULL) next = (Create)dlsym(RTLD_NEXT, "pthread_create");
  Dl_info where;
  if (otv_refuse_std_threads && dladdr((void*)start, &where) != 0 && where.dli_fname != NULL &&
      strstr(where.dli_fname, "libstdc++") != NULL) {
    return EAGAIN;
  }
  return next(thread, attributes, start, argument);
}
