#pragma once

#include <any>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

namespace platform::runtime {

/// The value a promise is rejected with: any copyable value (usually a small error enumeration)
/// with a human-readable description, or the distinguished cancellation error that marks an
/// operation as cancelled rather than failed.
class Error {
 public:
  /// An error carrying `value`, described by `description` (what a log line prints).
  template <class E>
  Error(E value, std::string description) : value_(std::move(value)), description_(std::move(description)) {}

  /// The cancellation error value.
  static Error cancellation();

  bool isCancellation() const { return cancellation_; }
  /// The carried value when it is of type E, else nothing.
  template <class E>
  std::optional<E> as() const {
    if (const E* value = std::any_cast<E>(&value_)) return *value;
    return std::nullopt;
  }
  template <class E>
  bool is() const {
    return value_.type() == typeid(E);
  }
  /// Text for log lines and hosts.
  const std::string& description() const { return description_; }

 private:
  Error() = default;
  std::any value_;
  std::string description_;
  bool cancellation_ = false;
};

inline Error Error::cancellation() {
  Error error;
  error.cancellation_ = true;
  error.description_ = "The operation couldn’t be completed. (cancelled)";
  return error;
}

}  // namespace platform::runtime
