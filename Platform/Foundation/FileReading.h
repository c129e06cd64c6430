#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace platform::foundation {

/// Why a file was not read.
struct FileReadError {
  enum class Cause {
    cannotOpen,      // open(2) refused it (`code`): missing, no permission, a link that leads nowhere
    notRegularFile,  // a folder, a device, a FIFO or a socket: never read
    tooLarge,        // more than the reader's bound
    readFailed,      // read(2) failed part way (`code`)
  };
  Cause cause = Cause::cannotOpen;
  int code = 0;              // the errno of cannotOpen and readFailed, else 0
  std::size_t maxBytes = 0;  // the bound, for tooLarge

  /// The cause worded to follow the file's path in a line that names it: "is not a regular
  /// file", "cannot be read (Permission denied)", "is larger than 1048576 bytes".
  std::string reason() const;
};

/// Reads the whole regular file at `path` when it holds at most `maxBytes` bytes. Opening never
/// waits: a FIFO, a device or a folder (also behind a link) is refused without a byte read. A
/// file larger than the bound is refused from its size alone, and one that grows past it while
/// it is read is refused when it does, so memory never exceeds the bound, whatever the file claims
/// to hold. On failure gives nothing and, when `error` is given, says why.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes,
                                    FileReadError* error = nullptr);

/// Reads a whole regular file into memory, as `readFile` without a bound. On failure gives
/// nothing and, when `error` is given, a description naming the path and the reason
/// ("cannot read <path>: No such file or directory", "...: not a regular file").
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform::foundation
