#pragma once

#include <memory>

namespace platform::foundation {

/// Whether two shared references hold equal values: both empty, or both set to values that
/// compare equal (the same object always does). Records that hold others by shared reference
/// compare them with this, so that equal data compares equal whoever decoded it.
template <class T>
bool equalSharedValues(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

}  // namespace platform::foundation
