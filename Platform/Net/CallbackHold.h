#pragma once

#include <memory>
#include <utility>

namespace platform::net {

/// Carries a shared reference through a C callback's data pointer, so the object lives until its
/// callback runs: `holdForCallback` before the call, `releaseFromCallback` exactly once in the
/// callback.
template <class T>
void* holdForCallback(std::shared_ptr<T> object) {
  return new std::shared_ptr<T>(std::move(object));
}

template <class T>
std::shared_ptr<T> releaseFromCallback(void* data) {
  auto* held = static_cast<std::shared_ptr<T>*>(data);
  std::shared_ptr<T> object = std::move(*held);
  delete held;
  return object;
}

}  // namespace platform::net
