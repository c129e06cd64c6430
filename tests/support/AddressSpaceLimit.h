#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

// A limit on the process's address space, as `ulimit -v` sets with the process near it: what it
// asks for past the limit (a thread's stack, a large allocation) is refused. For a child process
// of a death test: the limit holds for the whole process.
namespace otvtest {

/// The process's mapped size now, in bytes.
inline rlim_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

/// Limits the address space to what the process maps now and `room` bytes more; false when the
/// system refused the limit.
inline bool limitAddressSpaceToNowAnd(rlim_t room) {
  rlimit limit{};
  limit.rlim_cur = mappedBytes() + room;
  limit.rlim_max = RLIM_INFINITY;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

/// Lifts the limit; false when the system refused.
inline bool liftAddressSpaceLimit() {
  rlimit limit{};
  limit.rlim_cur = RLIM_INFINITY;
  limit.rlim_max = RLIM_INFINITY;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace otvtest
