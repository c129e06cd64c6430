#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::runtime {

/// The console: one plain line per event, written to standard output through one sink.
/// Tests replace the sink (see LogCapture) to read the lines.
class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  /// Writes one line (a trailing newline is added by the default sink).
  static void line(std::string_view text);
  /// Replaces the sink; an empty sink restores standard output. Returns the previous sink.
  static Sink setSink(Sink sink);
};

/// Collects every console line while alive (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  Log::Sink previous_;
};

}  // namespace platform::runtime
