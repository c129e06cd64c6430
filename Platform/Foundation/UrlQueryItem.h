#pragma once

#include <optional>
#include <string>

namespace platform::foundation {

/// A query item that a URL holds (see queryItem): its value percent-decoded, or none when the
/// value holds a "%" without two hexadecimal digits after it.
struct UrlQueryItem {
  std::optional<std::string> value;
};

}  // namespace platform::foundation
