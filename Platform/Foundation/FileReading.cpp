#include "Platform/Foundation/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::foundation {

namespace {

std::optional<std::string> fail(const std::filesystem::path& path, int code, std::string* error) {
  if (error) *error = "cannot read " + path.string() + ": " + std::strerror(code);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(path, errno, error);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(path, code, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, error);
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(path, code, error);
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform::foundation
