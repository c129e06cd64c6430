#pragma once

#include <memory>

#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Service.h"

namespace platform::foundation {

/// Opens a URL with the system (the desktop's browser for web links). The host may install its
/// own opener in place of the default XdgUrlOpener.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  /// Asks the system to open `url`; returns at once. True when the request was handed on.
  virtual bool open(const Url& url) = 0;

  /// The process's opener: an XdgUrlOpener unless another was installed (hosts, tests).
  static runtime::Service<UrlOpener>& service();
  /// `service().get()`.
  static UrlOpener& shared();
};

}  // namespace platform::foundation
