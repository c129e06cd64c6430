// Preloaded into a host by the exit tests: once the process has ended its libraries while it exits,
// it holds the process for OTV_HOLD_AFTER_LIBRARIES_END_MS milliseconds before it is gone. A thread
// that loads a library in that step (which a real exit passes through in a few milliseconds) then
// does so nearly every time, so a test sees it in a few runs instead of one in a hundred.
#include <stdlib.h>
#include <unistd.h>

extern int __cxa_atexit(void (*function)(void*), void* argument, void* library);

static void hold(void* unused) {
  (void)unused;
  const char* milliseconds = getenv("OTV_HOLD_AFTER_LIBRARIES_END_MS");
  if (milliseconds != NULL) usleep((useconds_t)atoi(milliseconds) * 1000);
}

// Exit handlers run last first; this one is registered before the C library registers the step
// that ends the libraries, so it runs after it.
__attribute__((constructor)) static void registerHold(void) { __cxa_atexit(&hold, NULL, NULL); }
