#include "Platform/Foundation/PropertyListFile.h"

#include <sys/stat.h>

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
  std::optional<PropertyListValue> value;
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

std::optional<PropertyListValue> readPropertyListFile(const std::filesystem::path& path) {
  Cache& parsed = cache();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::lock_guard<std::mutex> hold(parsed.lock);
    parsed.byPath.erase(path.string());
    return std::nullopt;
  }
  const FileVersion version(info);
  {
    std::lock_guard<std::mutex> hold(parsed.lock);
    if (auto found = parsed.byPath.find(path.string());
        found != parsed.byPath.end() && found->second.version == version)
      return found->second.value;
  }
  // Kept under the version seen before reading: a file changed while it is read shows another
  // version next time, and is read again then.
  std::optional<PropertyListValue> value;
  if (auto bytes = readWholeFile(path)) value = parsePropertyList(*bytes);
  std::lock_guard<std::mutex> hold(parsed.lock);
  parsed.byPath.insert_or_assign(path.string(), Parsed{version, value});
  return value;
}

}  // namespace platform::foundation
