#pragma once

#include <memory>

namespace platform::runtime {

/// Lets work an object hands out (callbacks, posted tasks, actions on a target) find out
/// whether the object still exists, without keeping it alive.
///
/// The owner keeps the token as a member (declared last, so it expires first when the owner
/// goes); a callback captures a `Watch` and checks `isAlive()` before touching the owner.
/// Main thread only. The token cannot be copied: a copy would outlive its owner.
class LivenessToken {
 public:
  /// What a callback captures: cheap to copy, owns nothing.
  class Watch {
   public:
    /// A watch of nothing: never alive.
    Watch() = default;
    /// True while the token (and so its owner) exists.
    bool isAlive() const { return !token_.expired(); }

   private:
    friend class LivenessToken;
    explicit Watch(std::weak_ptr<const void> token) : token_(std::move(token)) {}
    std::weak_ptr<const void> token_;
  };

  LivenessToken() = default;
  LivenessToken(const LivenessToken&) = delete;
  LivenessToken& operator=(const LivenessToken&) = delete;

  /// A watch that reads as alive until this token is destroyed.
  Watch watch() const { return Watch(token_); }

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>(0);
};

}  // namespace platform::runtime
