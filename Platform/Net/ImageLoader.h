#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Error.h"
#include "Platform/Runtime/Service.h"
#include "Platform/UI/Image.h"

namespace platform::ui {
class ImageView;
}

namespace platform::net {

/// Sets an image view's image from a URL.
///
/// `setImage` returns at once. It empties the view first (there is no placeholder); the image,
/// once loaded, is put into the view on the main run loop. A newer request for the same image
/// view replaces any earlier one still pending, so an earlier image never lands after a later
/// request. A request without a URL just leaves the view empty. A failed load leaves the view
/// empty and is not retried.
class ImageLoader {
 public:
  /// Called once per request, on the main run loop and never inside `setImage`: with the image,
  /// or with the error that ended the request (Error::cancellation() when replaced; else an
  /// ImageLoaderError).
  using Completion = std::function<void(std::optional<ui::Image> image, std::optional<runtime::Error> error)>;

  virtual ~ImageLoader() = default;

  virtual void setImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<foundation::Url>& url,
                        Completion completion = {}) = 0;

  /// The process's loader: a NetworkImageLoader made on first use, unless another was installed
  /// (tests install a RecordingImageLoader).
  static runtime::Service<ImageLoader>& service();
  /// `service().get()`.
  static ImageLoader& shared();

 protected:
  /// Runs `completion` (when set) later on the main run loop.
  static void completeLater(Completion completion, std::optional<ui::Image> image, std::optional<runtime::Error> error);
};

}  // namespace platform::net
