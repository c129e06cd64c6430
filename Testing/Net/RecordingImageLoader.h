#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Net/ImageLoader.h"

namespace platform::net {

/// An image loader for unit tests: records every request and loads nothing by itself. Like the
/// real loader it empties the view at once, and a request replaced by a newer one for the same
/// view can no longer be delivered (its completion gets Error::cancellation()). The test decides
/// when and with what each request ends.
class RecordingImageLoader final : public ImageLoader {
 public:
  struct Request {
    std::weak_ptr<ui::ImageView> view;
    std::optional<foundation::Url> url;
    bool hasCompletion = false;
  };

  void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::Url>& url,
                Completion completion = {}) override;

  /// Every request so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }
  /// The URLs requested for `view`, oldest first (none for a request without a URL).
  std::vector<std::optional<foundation::Url>> urlsFor(const ui::ImageView& view) const;

  /// Ends the view's pending request with `image` (put into the view; completion later).
  /// Returns false when the view has no pending request with a URL.
  bool deliver(const ui::ImageView& view, const ui::Image& image);
  /// Ends the view's pending request as a failed load. Returns false as `deliver` does.
  bool fail(const ui::ImageView& view);

 private:
  struct Pending {
    std::weak_ptr<ui::ImageView> view;
    Completion completion;
  };
  std::vector<Request> requests_;
  std::vector<std::pair<const ui::ImageView*, Pending>> pending_;

  std::optional<Pending> take(const ui::ImageView& view);
};

}  // namespace platform::net
