#include "Platform/Database/Path.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"

namespace platform::database {

Path parsePath(std::string_view text) {
  Path keys;
  while (!text.empty()) {
    auto slash = text.find('/');
    auto key = text.substr(0, slash);
    if (!key.empty()) keys.emplace_back(key);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return keys;
}

std::size_t keyCount(std::string_view text) {
  std::size_t count = 0;
  bool inKey = false;
  for (char c : text) {
    if (c == '/') {
      inKey = false;
    } else if (!inKey) {
      inKey = true;
      ++count;
    }
  }
  return count;
}

std::string pathText(const Path& path) {
  if (path.empty()) return "/";
  std::string text;
  for (const auto& key : path) {
    text += '/';
    text += key;
  }
  return text;
}

bool isAncestorOrSelf(const Path& ancestor, const Path& path) {
  return ancestor.size() <= path.size() && std::equal(ancestor.begin(), ancestor.end(), path.begin());
}

bool isInfoPath(const Path& path) { return !path.empty() && path.front() == ".info"; }

bool isValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  if (!foundation::utf8::isValid(key)) return false;
  return std::none_of(key.begin(), key.end(), [](unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/';
  });
}

bool isValidPath(const Path& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!(i == 0 && path[i] == ".info") && !isValidKey(path[i])) return false;
  }
  return true;
}

}  // namespace platform::database
