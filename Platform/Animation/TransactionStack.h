#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform::animation {

/// The open transactions (Transaction.h) and the count of animations each still waits for.
/// An animation joins every open transaction when it starts and leaves them when it ends or is
/// removed; a committed transaction whose last animation has left hands out its completion.
/// Main thread only.
class TransactionStack {
 public:
  struct Entry {
    std::function<void()> completion;
    std::size_t pending = 0;
    bool committed = false;
    bool done = false;
  };
  /// The transactions one animation belongs to, outermost first.
  using Membership = std::vector<std::shared_ptr<Entry>>;

  static TransactionStack& shared();

  void begin();
  void setCompletionBlock(std::function<void()> completion);
  void commit();

  /// Joins every open transaction.
  Membership join();
  /// Leaves them, innermost first (a nested transaction completes before the one around it),
  /// adding to `completions` those of the transactions this closes. Empties `membership`.
  static void leave(Membership& membership, std::vector<std::function<void()>>& completions);

 private:
  TransactionStack() = default;

  Membership open_;
};

}  // namespace platform::animation
