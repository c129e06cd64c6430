#pragma once

#include <link.h>
#include <time.h>

#include <cstdint>
#include <cstdio>

// What the start-cost benchmark's child programs tell it, one "NAME value" line each, on stdout:
//   READY <ns>         when the program was ready to play (CLOCK_MONOTONIC, as the benchmark reads it)
//   READY_CPU_MS <ms>  the processor time the process had spent by then, all its threads
//   LIBRARIES <n>      the shared objects loaded by then (the program and the kernel's vDSO included)
//   FRAME <ns>         when the first video frame arrived (CLOCK_MONOTONIC)
namespace startcost {

inline std::int64_t nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline std::int64_t monotonicNanoseconds() { return nanoseconds(CLOCK_MONOTONIC); }

inline int loadedObjects() {
  int count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info*, size_t, void* data) {
        ++*static_cast<int*>(data);
        return 0;
      },
      &count);
  return count;
}

inline void reportReady() {
  const std::int64_t at = monotonicNanoseconds();
  std::printf("READY %lld\nREADY_CPU_MS %.3f\nLIBRARIES %d\n", static_cast<long long>(at),
              nanoseconds(CLOCK_PROCESS_CPUTIME_ID) / 1e6, loadedObjects());
  std::fflush(stdout);
}

inline void reportFrame(std::int64_t at) {
  std::printf("FRAME %lld\n", static_cast<long long>(at));
  std::fflush(stdout);
}

}  // namespace startcost
