#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::database {

/// Joins framed messages of the wire protocol: a message of one to six digits announces that
/// many pieces, which together make the next message ("0" announces nothing: a keepalive).
/// A message is never held beyond `maxBytes`: once its pieces pass the limit it is dropped.
class FrameAssembler {
 public:
  /// What one received text made.
  struct Outcome {
    /// A whole message, when one is complete.
    std::optional<std::string> message;
    /// The pieces of the message in progress passed the limit: it is dropped.
    bool tooLong = false;
  };

  explicit FrameAssembler(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  /// Takes one received text.
  Outcome add(std::string text);
  /// Drops a message in progress (its socket ended).
  void reset() {
    expected_ = 0;
    buffer_.clear();
  }

 private:
  std::size_t maxBytes_;
  std::size_t expected_ = 0;
  std::string buffer_;
};

}  // namespace platform::database
