#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Runtime/Error.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::runtime {

/// The value of a promise that carries nothing but its settlement.
using Void = std::monostate;

template <class T>
class Promise;

namespace detail {
template <class T>
struct PromiseState {
  std::optional<T> value;
  std::optional<Error> error;
  std::vector<std::function<void()>> waiters;
  std::map<const void*, std::any> associated;

  bool settled() const { return value.has_value() || error.has_value(); }
  void settle() {
    // Steps always run later on the main loop, never inside fulfil/reject.
    auto waiting = std::move(waiters);
    waiters.clear();
    for (auto& waiter : waiting) RunLoop::main().post(std::move(waiter));
  }
};

template <class U>
struct PromiseResult {
  using type = U;
};
template <class U>
struct PromiseResult<Promise<U>> {
  using type = U;
};
template <>
struct PromiseResult<void> {
  using type = Void;
};
}  // namespace detail

/// Settles one promise. The first `fulfil` or `reject` wins; later calls change nothing.
template <class T>
class Resolver {
 public:
  explicit Resolver(std::shared_ptr<detail::PromiseState<T>> state) : state_(std::move(state)) {}
  void fulfil(T value) const {
    if (state_->settled()) return;
    state_->value = std::move(value);
    state_->settle();
  }
  void reject(Error error) const {
    if (state_->settled()) return;
    state_->error = std::move(error);
    state_->settle();
  }

 private:
  std::shared_ptr<detail::PromiseState<T>> state_;
};

/// A value that arrives later, or an Error. Copies share one promise.
///
/// Every step (`then`, `catch_`, `always`) runs on the main run loop after the promise has
/// settled, never synchronously inside the call that settles it or attaches the step.
template <class T>
class Promise {
 public:
  using Fulfil = std::function<void(T)>;
  using Reject = std::function<void(Error)>;

  /// Creates a pending promise and runs `body` at once with its fulfil and reject callbacks.
  explicit Promise(const std::function<void(Fulfil, Reject)>& body) : state_(std::make_shared<State>()) {
    Resolver<T> resolver(state_);
    body([resolver](T value) { resolver.fulfil(std::move(value)); },
         [resolver](Error error) { resolver.reject(std::move(error)); });
  }

  /// A pending promise and the resolver that settles it.
  static std::pair<Promise, Resolver<T>> pending() {
    Promise promise{std::make_shared<State>()};
    return {promise, Resolver<T>(promise.state_)};
  }
  static Promise value(T value) {
    auto [promise, resolver] = pending();
    resolver.fulfil(std::move(value));
    return promise;
  }
  static Promise error(Error error) {
    auto [promise, resolver] = pending();
    resolver.reject(std::move(error));
    return promise;
  }

  /// Runs `step` with the value when fulfilled. `step` returns a value, a promise, or nothing;
  /// the returned promise settles with that outcome. A rejection passes through untouched.
  template <class F>
  auto then(F step) const {
    using Raw = std::invoke_result_t<F, const T&>;
    using U = typename detail::PromiseResult<Raw>::type;
    auto [next, resolver] = Promise<U>::pending();
    auto state = state_;
    // Structured bindings go into lambdas as init-captures (clang 14 cannot capture them).
    whenSettled([state, resolver = resolver, step = std::move(step)]() mutable {
      if (state->error) {
        resolver.reject(*state->error);
        return;
      }
      if constexpr (std::is_void_v<Raw>) {
        step(*state->value);
        resolver.fulfil(Void{});
      } else if constexpr (std::is_same_v<Raw, Promise<U>>) {
        Promise<U> inner = step(*state->value);
        inner.pipeTo(resolver);
      } else {
        resolver.fulfil(step(*state->value));
      }
    });
    return next;
  }

  /// Runs `handler` with the error when rejected; the returned promise settles as this one.
  Promise catch_(std::function<void(const Error&)> handler) const {
    auto [next, resolver] = pending();
    auto state = state_;
    whenSettled([state, resolver = resolver, handler = std::move(handler)] {
      if (state->error && handler) handler(*state->error);
      forward(*state, resolver);
    });
    return next;
  }

  /// Runs `step` once settled, either way; the returned promise settles as this one.
  Promise always(std::function<void()> step) const {
    auto [next, resolver] = pending();
    auto state = state_;
    whenSettled([state, resolver = resolver, step = std::move(step)] {
      if (step) step();
      forward(*state, resolver);
    });
    return next;
  }

  bool isPending() const { return !state_->settled(); }
  bool isFulfilled() const { return state_->value.has_value(); }
  bool isRejected() const { return state_->error.has_value(); }
  const std::optional<T>& result() const { return state_->value; }
  const std::optional<Error>& error() const { return state_->error; }

  /// Identity of the underlying promise: equal for copies of one promise.
  const void* identity() const { return state_.get(); }

  /// Objects associated with this promise under a key; they live as long as the promise.
  std::any* associatedObject(const void* key) const {
    auto it = state_->associated.find(key);
    return it == state_->associated.end() ? nullptr : &it->second;
  }
  void setAssociatedObject(const void* key, std::any object) const {
    if (object.has_value()) {
      state_->associated[key] = std::move(object);
    } else {
      state_->associated.erase(key);
    }
  }

  /// Settles `resolver` with this promise's outcome once it is known.
  void pipeTo(Resolver<T> resolver) const {
    auto state = state_;
    whenSettled([state, resolver] { forward(*state, resolver); });
  }

 private:
  using State = detail::PromiseState<T>;
  template <class>
  friend class Promise;

  explicit Promise(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static void forward(const State& state, const Resolver<T>& resolver) {
    if (state.error) {
      resolver.reject(*state.error);
    } else {
      resolver.fulfil(*state.value);
    }
  }

  void whenSettled(std::function<void()> waiter) const {
    if (state_->settled()) {
      RunLoop::main().post(std::move(waiter));
    } else {
      state_->waiters.push_back(std::move(waiter));
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace platform::runtime
