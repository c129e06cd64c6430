#pragma once

#include "Platform/Foundation/UrlOpener.h"

namespace platform::foundation {

/// Opens http and https URLs by starting `xdg-open` (found through PATH) with the URL as its
/// one argument, never through a shell. Any other URL (another scheme, or no host) is refused
/// with a console line that says which ("UrlOpener: refused ..."), as is a failure to start
/// the program. The child is reaped on the GLib main context.
class XdgUrlOpener final : public UrlOpener {
 public:
  bool open(const Url& url) override;

  /// True for absolute http and https URLs with a host (the scheme in any case).
  static bool isOpenable(const Url& url);
};

}  // namespace platform::foundation
