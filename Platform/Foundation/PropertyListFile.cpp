#include "Platform/Foundation/PropertyListFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/PropertyList.h"

namespace platform::foundation {

namespace {

// What tells one version of a file from another without reading it.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileVersion(const struct stat& info)
      : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim), changed(info.st_ctim) {}

  friend bool operator==(const FileVersion& a, const FileVersion& b) {
    auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
  }
};

struct Parsed {
  FileVersion version;
  PropertyListFileContents contents;
};

struct Cache {
  std::mutex lock;
  std::map<std::string, Parsed> byPath;
};

Cache& cache() {
  static Cache* shared = new Cache();  // never destroyed: usable until the process ends
  return *shared;
}

}  // namespace

PropertyListFileContents readPropertyListFile(const std::filesystem::path& path, std::size_t maxBytes) {
  using Cause = FileReadError::Cause;
  Cache& parsed = cache();
  // What cannot be read gives its cause and is tried afresh next time: a refusal may pass (a
  // descriptor limit, a permission given back) without the file's version showing it.
  auto refused = [&](FileReadError error) {
    std::lock_guard<std::mutex> hold(parsed.lock);
    parsed.byPath.erase(path.string());
    return PropertyListFileContents{std::nullopt, error.reason()};
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return refused({Cause::cannotOpen, errno, maxBytes});
  if (!S_ISREG(info.st_mode)) return refused({Cause::notRegularFile, 0, maxBytes});
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return refused({Cause::tooLarge, 0, maxBytes});
  }
  const FileVersion version(info);
  {
    std::lock_guard<std::mutex> hold(parsed.lock);
    if (auto kept = parsed.byPath.find(path.string()); kept != parsed.byPath.end() && kept->second.version == version)
      return kept->second.contents;
  }
  FileReadError error;
  auto bytes = readFile(path, maxBytes, &error);
  if (!bytes) return refused(error);
  PropertyListFileContents contents{parsePropertyList(*bytes), {}};
  if (!contents.value) contents.problem = "is not a property list";
  // Kept under the version seen before reading: a file changed while it is read shows another
  // version next time, and is read again then.
  std::lock_guard<std::mutex> hold(parsed.lock);
  parsed.byPath.insert_or_assign(path.string(), Parsed{version, contents});
  return contents;
}

}  // namespace platform::foundation
