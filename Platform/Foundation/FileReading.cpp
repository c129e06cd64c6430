#include "Platform/Foundation/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::foundation {

namespace {

// Closes the descriptor when the read ends, however it ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::string> fail(FileReadError::Cause cause, int code, std::size_t maxBytes, FileReadError* error) {
  if (error) *error = FileReadError{cause, code, maxBytes};
  return std::nullopt;
}

}  // namespace

std::string FileReadError::reason() const {
  switch (cause) {
    case Cause::notRegularFile:
      return "is not a regular file";
    case Cause::tooLarge:
      return "is larger than " + std::to_string(maxBytes) + " bytes";
    case Cause::cannotOpen:
    case Cause::readFailed:
      break;
  }
  return std::string("cannot be read (") + std::strerror(code) + ")";
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes, FileReadError* error) {
  using Cause = FileReadError::Cause;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return fail(Cause::cannotOpen, errno, maxBytes, error);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(Cause::cannotOpen, errno, maxBytes, error);
  if (!S_ISREG(info.st_mode)) return fail(Cause::notRegularFile, 0, maxBytes, error);
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  if (size > maxBytes) return fail(Cause::tooLarge, 0, maxBytes, error);
  std::string bytes;
  bytes.reserve(size);
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(Cause::readFailed, errno, maxBytes, error);
    }
    if (static_cast<std::size_t>(count) > maxBytes - bytes.size()) return fail(Cause::tooLarge, 0, maxBytes, error);
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error) {
  FileReadError failure;
  auto bytes = readFile(path, std::numeric_limits<std::size_t>::max(), &failure);
  if (!bytes && error) *error = path.string() + " " + failure.reason();
  return bytes;
}

}  // namespace platform::foundation
