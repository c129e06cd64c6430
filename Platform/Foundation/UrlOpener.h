#pragma once

#include <memory>

#include "Platform/Foundation/Url.h"

namespace platform::foundation {

/// Opens a URL with the system (the desktop's browser for web links). The host may install its
/// own opener in place of the default XdgUrlOpener.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  /// Asks the system to open `url`; returns at once. True when the request was handed on.
  virtual bool open(const Url& url) = 0;

  /// The process's opener: the one installed with `setShared`, else an XdgUrlOpener.
  static UrlOpener& shared();
  /// Installs `opener` (hosts, tests); null restores the default.
  static void setShared(std::shared_ptr<UrlOpener> opener);
};

}  // namespace platform::foundation
