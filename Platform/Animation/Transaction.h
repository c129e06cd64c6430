#pragma once

#include <functional>

namespace platform::animation {

/// Groups animations for one completion block. Between `begin` and `commit`, every view or
/// keyframe animation started joins each open transaction. After `commit`, the completion block
/// runs once on the main loop when the last of them has ended or been removed (at once when that
/// happens inside a removal call); when none is left at `commit`, it is posted to the main loop.
class Transaction {
 public:
  static void begin();
  /// Sets the innermost open transaction's completion block (the last one set wins). With no
  /// open transaction the block is posted to the main loop, with a console line.
  static void setCompletionBlock(std::function<void()> completion);
  /// Closes the innermost open transaction (a console line when none is open).
  static void commit();
};

}  // namespace platform::animation
