#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace platform::foundation {

/// An optional value kept on the heap: an empty one is one null pointer, a set one owns its value
/// in its own allocation. Records use it for large parts that are usually absent, so that an
/// absent part costs a pointer instead of its whole size.
///
/// It is a value, as std::optional<T> is, for the operations it offers:
/// - a copy is deep: it owns a copy of the value, and changing either never changes the other;
/// - equality is by value: empty equals empty, empty never equals set, and two set ones compare
///   their values with T's == (so a value unequal to itself, such as NaN, stays unequal);
/// - a moved-from one is empty (std::optional would keep a moved-from value), and the move never
///   allocates or copies the value.
/// `*`, `->` and value() on an empty one are the caller's fault, as they are for std::optional
/// (value() throws std::bad_optional_access). Not safe for concurrent use, as any plain value.
template <class T>
class HeldOptional {
 public:
  using value_type = T;

  HeldOptional() noexcept = default;
  HeldOptional(std::nullopt_t) noexcept {}
  HeldOptional(const T& value) : value_(std::make_unique<T>(value)) {}
  HeldOptional(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
  /// From an inline optional: set exactly when it is.
  HeldOptional(const std::optional<T>& value) : value_(value ? std::make_unique<T>(*value) : nullptr) {}
  HeldOptional(std::optional<T>&& value) : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
  HeldOptional(const HeldOptional& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  HeldOptional(HeldOptional&& other) noexcept = default;

  HeldOptional& operator=(const HeldOptional& other) {
    // A copy is made first, so assigning from itself or from a part of its own value is safe.
    value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  HeldOptional& operator=(HeldOptional&& other) noexcept = default;
  HeldOptional& operator=(std::nullopt_t) noexcept {
    value_.reset();
    return *this;
  }
  HeldOptional& operator=(const T& value) {
    value_ = std::make_unique<T>(value);
    return *this;
  }
  HeldOptional& operator=(T&& value) {
    value_ = std::make_unique<T>(std::move(value));
    return *this;
  }

  /// A new value from `args`; the old one, if any, goes once the new one is made.
  template <class... Args>
  T& emplace(Args&&... args) {
    value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  void reset() noexcept { value_.reset(); }

  bool has_value() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  T& value() {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }

  friend bool operator==(const HeldOptional& lhs, const HeldOptional& rhs) {
    if (!lhs.value_ || !rhs.value_) return !lhs.value_ && !rhs.value_;
    return *lhs.value_ == *rhs.value_;
  }
  friend bool operator==(const HeldOptional& held, std::nullopt_t) noexcept { return !held.value_; }
  friend bool operator==(const HeldOptional& held, const T& value) { return held.value_ && *held.value_ == value; }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace platform::foundation
