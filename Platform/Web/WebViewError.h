#pragma once

#include <string>

#include "Platform/Runtime/Error.h"

namespace platform::web {

/// Why a web view could not do what it was asked; carried in a runtime::Error.
enum class WebViewError {
  /// The web engine could not start (for example, no display to attach to).
  unavailable,
  /// The page could not be loaded.
  loadFailed,
  /// A script threw, did not parse, or gave a value that has no text form.
  scriptFailed,
};

/// An error carrying `code` with `message` as its description.
inline runtime::Error makeWebViewError(WebViewError code, std::string message) {
  return runtime::Error(code, std::move(message));
}

}  // namespace platform::web
