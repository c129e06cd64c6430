#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Runtime/MainThread.h"

namespace platform::runtime {

/// One process-wide, replaceable service: the run loop, the HTTP client, a factory of players…
///
/// It holds the instance that was installed, or else a default that it makes on first use (and
/// keeps until something is installed). `install` puts a new instance in place and hands back the
/// one it replaces, so a caller can put that back later; installing null brings the default back
/// (made afresh on next use). A service whose default is "none" answers null until one is
/// installed. Main thread only, like everything it serves (debug builds check it), except
/// `current()`, which any thread may read while nothing installs.
///
/// Each interface owns its service and reaches it through a static accessor, e.g.
/// `HttpClient::service()`; its convenience getter (`HttpClient::shared()`) reads it.
///
/// A service never ends: the accessor keeps it in a `NeverDestroyed` static, so it and what it
/// holds stay usable while the process exits, whichever services were used first. An instance
/// ends when it is replaced and its last holder lets it go.
///
///   Service<HttpClient>& HttpClient::service() {
///     static NeverDestroyed<Service<HttpClient>> client(makeDefault);
///     return *client;
///   }
template <typename T>
class Service {
 public:
  using MakeDefault = std::function<std::shared_ptr<T>()>;

  /// `makeDefault` may be empty (or return null): then there is no default.
  explicit Service(MakeDefault makeDefault = {}) : makeDefault_(std::move(makeDefault)) {}
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  /// The installed instance, else the default (made now when there is none yet); null only when
  /// the service has no default.
  std::shared_ptr<T> shared() {
    MainThread::check("A process-wide service");
    if (!current_ && makeDefault_) current_ = makeDefault_();
    return current_;
  }
  /// `*shared()`; only for services that always have an instance.
  T& get() { return *shared(); }
  /// What is in place now, without making the default.
  const std::shared_ptr<T>& current() const { return current_; }

  /// Puts `next` in place (null: the default again) and returns what was in place before.
  std::shared_ptr<T> install(std::shared_ptr<T> next) {
    MainThread::check("A process-wide service");
    return std::exchange(current_, std::move(next));
  }

 private:
  MakeDefault makeDefault_;
  std::shared_ptr<T> current_;
};

/// Installs an instance into a service for the guard's lifetime, then puts back what was in place
/// before. Guards must end in the reverse order of their making (as scoped objects do).
template <typename T>
class ScopedService {
 public:
  ScopedService(Service<T>& service, std::shared_ptr<T> next)
      : service_(service), previous_(service.install(std::move(next))) {}
  ~ScopedService() { service_.install(std::move(previous_)); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  Service<T>& service_;
  std::shared_ptr<T> previous_;
};

template <typename T, typename U>
ScopedService(Service<T>&, U) -> ScopedService<T>;

}  // namespace platform::runtime
