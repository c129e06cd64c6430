// Sanitizer settings built into every test program of the sanitizer build, so a plain `ctest`
// in that tree behaves exactly like scripts/test --sanitize, and into every fuzz program.

extern "C" {

// No tracking of the blocks __tls_get_addr hands out: with the web engine loaded by dlopen, its
// libraries' thread-locals live in such blocks, and the leak checker's walk over them crashes at exit
// ("Tracer caught signal 11"). The blocks are ordinary heap allocations, so what they point to is
// still found.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// One-time allocations of system libraries that live for the whole process.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib-2.0\n"
         "leak:libgobject-2.0\n"
         "leak:libgio-2.0\n"
         "leak:libpango\n"
         "leak:libcairo\n"
         "leak:libsoup\n"
         "leak:libgnutls\n"
         "leak:libp11-kit\n"
         "leak:libjavascriptcoregtk\n"
         "leak:libdbus-1\n"
         "leak:libsrt-gnutls\n"
         // The C library's text of a failed dlopen, kept per thread: GStreamer's start-up thread
         // may still be loading plugins when a process exits.
         "leak:_dlerror_run\n";
}

}  // extern "C"
