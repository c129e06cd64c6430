#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Platform/Database/PushPathScanner.h"

namespace platform::database {

/// Joins framed messages of the wire protocol: a message of one to six digits announces that
/// many pieces, which together make the next message ("0" announces nothing: a keepalive).
/// A message is never held beyond `maxBytes`: once its pieces pass the limit it is refused, and its
/// pieces still to come are dropped as they arrive, so what follows them is read as before. Every
/// piece is read for the path of the push it belongs to (`PushPathScanner`) as it arrives, so a
/// refused message still says which location it was for.
class FrameAssembler {
 public:
  /// What one received text made.
  struct Outcome {
    /// A whole message, when one is complete.
    std::optional<std::string> message;
    /// The message in progress was refused for its length: with its last piece, or at once when
    /// its text cannot be a message (its pieces then cannot be told from what follows them).
    bool refused = false;
    /// With `refused`, the path of the push it was, when it was one.
    std::optional<std::string> refusedPath;
  };

  explicit FrameAssembler(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  /// Takes one received text.
  Outcome add(std::string text);
  /// Drops a message in progress (its socket ended).
  void reset() {
    expected_ = 0;
    buffer_ = std::string();  // its room given back
    refused_ = false;
    scanner_ = PushPathScanner();
  }

 private:
  Outcome refusedOutcome();

  std::size_t maxBytes_;
  // The pieces still to come of the message in progress.
  std::size_t expected_ = 0;
  std::string buffer_;
  // Reads the message in progress for the path it names, and whether it was refused.
  PushPathScanner scanner_;
  bool refused_ = false;
};

}  // namespace platform::database
