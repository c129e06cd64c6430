#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/UrlOpener.h"

namespace platform::foundation {

/// Opens http and https URLs by starting `xdg-open` (found through PATH) with the URL as its
/// one argument, never through a shell. Any other URL (another scheme, or no host) is refused
/// with a console line that says which ("UrlOpener: refused ..."), as is a failure to start
/// the program. The child is reaped on the GLib main context.
///
/// Every caller shares the one opener, and a web page's scripts can ask it again and again, so
/// it is bounded: at most `kMaxRunning` `xdg-open` processes at a time (one may wait for the
/// browser it started) and at most one start per `kMinInterval` seconds of the main run loop's
/// clock. An open past either bound is refused the same way, with its own console line, and
/// starts nothing. Main thread only.
class XdgUrlOpener final : public UrlOpener {
 public:
  /// Starts `xdg-open` with `url` as its one argument. Returns 0 when the process started, and
  /// then calls `exited` once, on the main thread, after the process has ended; otherwise an
  /// errno value, and `exited` is never called.
  using Launcher = std::function<int(const std::string& url, std::function<void()> exited)>;

  static constexpr int kMaxRunning = 2;
  static constexpr double kMinInterval = 1.0;

  /// Starts the real program.
  XdgUrlOpener();
  /// Starts processes through `launch` (tests).
  explicit XdgUrlOpener(Launcher launch);

  bool open(const Url& url) override;

  /// True for absolute http and https URLs with a host (the scheme in any case).
  static bool isOpenable(const Url& url);

 private:
  Launcher launch_;
  // Shared with the exit callbacks, which may come after the opener has gone.
  std::shared_ptr<int> running_ = std::make_shared<int>(0);
  std::optional<double> lastStart_;
};

}  // namespace platform::foundation
