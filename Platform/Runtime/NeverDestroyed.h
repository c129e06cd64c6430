#pragma once

#include <new>
#include <utility>

namespace platform::runtime {

/// Holds a `T` that is made with the holder and never destroyed, for process-wide objects kept in
/// function-local statics.
///
/// A static of an ordinary type is destroyed while the process exits, in the reverse order of
/// its making, which is the order of first use: whatever was first used later ends earlier, and
/// an object that reaches it while ending (a player view reaching the run loop) touches a dead
/// object. A `NeverDestroyed` static registers nothing to run at exit, so what it holds stays
/// usable until the process is gone, whatever else was made before or after it; memory and
/// descriptors go back to the system with the process.
///
///   static NeverDestroyed<Service<RunLoop>> loop(makeDefault);
///   return *loop;
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() { return *get(); }
  T* operator->() { return get(); }
  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform::runtime
