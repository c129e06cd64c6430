#pragma once

#include <any>
#include <functional>
#include <memory>
#include <utility>

#include "Platform/Runtime/Promise.h"

namespace otv {

/// Carries the callback that cancels the work behind a promise. A promise owns at most one
/// token (attached to it as an associated object) and the token owns its callback, so the
/// callback lives as long as the promise unless `cancelTask` has run it.
template <class T>
class PromiseCancellationToken {
 public:
  /// Receives the promise being cancelled; must not capture that promise (it would own itself).
  using CancelBlock = std::function<void(const platform::runtime::Promise<T>&)>;

  PromiseCancellationToken() = default;
  virtual ~PromiseCancellationToken() = default;

  virtual const CancelBlock& cancelBlock() const { return cancelBlock_; }
  virtual void setCancelBlock(CancelBlock block) { cancelBlock_ = std::move(block); }

 private:
  CancelBlock cancelBlock_;
};

namespace detail {

/// The promise's token, attached under the promise's own identity; a new one is attached when
/// there is none (or something else is attached there), so this always yields a token.
template <class T>
std::shared_ptr<PromiseCancellationToken<T>> cancellationToken(const platform::runtime::Promise<T>& promise) {
  using Token = std::shared_ptr<PromiseCancellationToken<T>>;
  if (std::any* attached = promise.associatedObject(promise.identity())) {
    if (Token* token = std::any_cast<Token>(attached)) return *token;
  }
  Token token = std::make_shared<PromiseCancellationToken<T>>();
  promise.setAssociatedObject(promise.identity(), token);
  return token;
}

}  // namespace detail

/// Makes `cancel` the promise's cancel callback, replacing an earlier one, and returns the same
/// promise so it can end a chain.
template <class T>
platform::runtime::Promise<T> cancelled(const platform::runtime::Promise<T>& promise,
                                        typename PromiseCancellationToken<T>::CancelBlock cancel) {
  detail::cancellationToken(promise)->setCancelBlock(std::move(cancel));
  return promise;
}

/// Runs the promise's cancel callback with the promise, then forgets it: a second call does
/// nothing until `cancelled` registers a new one. Nothing happens without a callback.
template <class T>
void cancelTask(const platform::runtime::Promise<T>& promise) {
  auto token = detail::cancellationToken(promise);
  auto block = token->cancelBlock();
  if (!block) return;
  token->setCancelBlock(nullptr);
  block(promise);
}

}  // namespace otv
