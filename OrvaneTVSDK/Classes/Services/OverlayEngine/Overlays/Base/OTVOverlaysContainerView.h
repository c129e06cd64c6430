#pragma once

#include <memory>

#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerViewDelegate.h"

namespace otv {

/// The view that holds the overlay views of one channel, laid over the video picture. Its one
/// behaviour of its own: after each layout pass it tells its delegate that its layout changed, so
/// that the overlay views can be placed again in its current bounds.
///
/// Create it with std::make_shared, like every view. It takes its frame, autoresizing mask and
/// clipping from its creator and has no background. Main thread only.
class OTVOverlaysContainerView : public platform::ui::View {
 public:
  /// A container without a delegate.
  explicit OTVOverlaysContainerView(const platform::ui::Rect& frame = platform::ui::Rect());

  /// The delegate is not owned: once it has gone, layout passes tell nobody.
  virtual std::shared_ptr<OTVOverlaysContainerViewDelegate> delegate() const { return delegate_.lock(); }
  virtual void setDelegate(std::weak_ptr<OTVOverlaysContainerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// The platform's layout of the subviews first, then `layoutDidChange()` on the delegate, once
  /// per pass, when there is one.
  void layoutSubviews() override;

 private:
  std::weak_ptr<OTVOverlaysContainerViewDelegate> delegate_;
};

}  // namespace otv
