#include "Platform/Animation/Transaction.h"

#include <utility>

#include "Platform/Animation/TransactionStack.h"

namespace platform::animation {

void Transaction::begin() { TransactionStack::shared().begin(); }

void Transaction::setCompletionBlock(std::function<void()> completion) {
  TransactionStack::shared().setCompletionBlock(std::move(completion));
}

void Transaction::commit() { TransactionStack::shared().commit(); }

}  // namespace platform::animation
