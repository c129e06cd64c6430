#pragma once

namespace otv {

/// Told by the overlays container view after each of its layout passes (the overlay engine).
class OTVOverlaysContainerViewDelegate {
 public:
  virtual ~OTVOverlaysContainerViewDelegate() = default;

  /// The container has just laid out its subviews; its bounds are current.
  virtual void layoutDidChange() = 0;
};

}  // namespace otv
