#include "Platform/Animation/TransactionStack.h"

#include <utility>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::animation {

using runtime::Log;
using runtime::RunLoop;

TransactionStack& TransactionStack::shared() {
  static TransactionStack* stack = new TransactionStack();  // lives as long as the process
  return *stack;
}

void TransactionStack::begin() { open_.push_back(std::make_shared<Entry>()); }

void TransactionStack::setCompletionBlock(std::function<void()> completion) {
  if (open_.empty()) {
    Log::line("Transaction: completion block set with no open transaction; it runs on the main loop");
    RunLoop::main().post(std::move(completion));
    return;
  }
  open_.back()->completion = std::move(completion);
}

void TransactionStack::commit() {
  if (open_.empty()) {
    Log::line("Transaction: commit with no open transaction");
    return;
  }
  std::shared_ptr<Entry> transaction = std::move(open_.back());
  open_.pop_back();
  transaction->committed = true;
  if (transaction->pending == 0 && !transaction->done) {
    transaction->done = true;
    if (transaction->completion) RunLoop::main().post(std::move(transaction->completion));
  }
}

TransactionStack::Membership TransactionStack::join() {
  for (auto& transaction : open_) ++transaction->pending;
  return open_;
}

void TransactionStack::leave(Membership& membership, std::vector<std::function<void()>>& completions) {
  for (auto it = membership.rbegin(); it != membership.rend(); ++it) {
    auto& transaction = *it;
    if (transaction->pending > 0) --transaction->pending;
    if (transaction->committed && transaction->pending == 0 && !transaction->done) {
      transaction->done = true;
      completions.push_back(std::move(transaction->completion));
    }
  }
  membership.clear();
}

}  // namespace platform::animation
