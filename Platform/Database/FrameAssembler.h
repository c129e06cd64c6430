#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::database {

/// Joins framed messages of the wire protocol: a message of one to six digits announces that
/// many pieces, which together make the next message ("0" announces nothing: a keepalive).
class FrameAssembler {
 public:
  /// Takes one received text; gives a whole message when one is complete.
  std::optional<std::string> add(std::string text);
  /// Drops a message in progress (its socket ended).
  void reset() {
    expected_ = 0;
    buffer_.clear();
  }

 private:
  std::size_t expected_ = 0;
  std::string buffer_;
};

}  // namespace platform::database
