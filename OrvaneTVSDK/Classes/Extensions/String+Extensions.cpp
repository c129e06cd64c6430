#include "Extensions/String+Extensions.h"

#include <algorithm>

#include "Common/Constants.h"
#include "Platform/UI/Graphemes.h"
#include "Platform/UI/TextMeasurer.h"

namespace otv {

namespace {

// Runs of slashes become one; a trailing slash goes, unless the path is the root alone.
std::string normalized(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Start of the last component of a normalized path that is not the root.
std::size_t lastComponentStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot inside `component`, or npos.
std::size_t extensionDot(std::string_view component) {
  const std::size_t dot = component.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::optional<std::string> fixUrlAddress(const std::optional<std::string>& address) {
  if (!address) return std::nullopt;
  if (platform::ui::beginsWithCharacters(*address, "http")) return address;
  return Constants::host() + *address;
}

platform::ui::Size sizeWithConstrainedWidth(std::string_view text, double width, const platform::ui::Font& font) {
  return platform::ui::TextMeasurer::shared().measure(text, font, width);
}

std::size_t index(std::string_view text, std::int64_t from) {
  const auto boundaries = platform::ui::graphemeBoundaries(text);
  const auto last = static_cast<std::int64_t>(boundaries.size()) - 1;
  return boundaries[static_cast<std::size_t>(std::clamp<std::int64_t>(from, 0, last))];
}

std::string substring(std::string_view text, std::int64_t from) { return std::string(text.substr(index(text, from))); }

std::string substringTo(std::string_view text, std::int64_t to) { return std::string(text.substr(0, index(text, to))); }

std::string substringWith(std::string_view text, std::int64_t lower, std::int64_t upper) {
  if (lower > upper) std::swap(lower, upper);
  const std::size_t start = index(text, lower);
  return std::string(text.substr(start, index(text, upper) - start));
}

std::string lastPathComponent(std::string_view path) {
  const std::string n = normalized(path);
  if (n == "/") return n;
  return n.substr(lastComponentStart(n));
}

std::string pathExtension(std::string_view path) {
  const std::string component = lastPathComponent(path);
  if (component == "/") return "";
  const std::size_t dot = extensionDot(component);
  return dot == std::string::npos ? "" : component.substr(dot + 1);
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
  const std::string n = normalized(path);
  if (n == "/") return n;
  const std::size_t slash = n.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return n.substr(0, slash);
}

std::string stringByDeletingPathExtension(std::string_view path) {
  const std::string n = normalized(path);
  if (n == "/") return n;
  const std::size_t start = lastComponentStart(n);
  const std::size_t dot = extensionDot(std::string_view(n).substr(start));
  return dot == std::string::npos ? n : n.substr(0, start + dot);
}

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> components;
  if (path.empty()) return components;
  if (path.front() == '/') components.emplace_back("/");
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) components.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  const bool named = path.find_first_not_of('/') != std::string_view::npos;
  if (named && path.back() == '/') components.emplace_back("/");
  return components;
}

std::string stringByAppendingPathComponent(std::string_view text, std::string_view path) {
  if (text.empty()) return normalized(path);
  std::string joined(text);
  joined += '/';
  joined += path;
  return normalized(joined);
}

std::optional<std::string> stringByAppendingPathExtension(std::string_view text, std::string_view ext) {
  if (ext.find('/') != std::string_view::npos) return std::nullopt;
  std::string n = normalized(text);
  if (n.empty() || n == "/") return std::nullopt;
  n += '.';
  n += ext;
  return n;
}

}  // namespace otv
