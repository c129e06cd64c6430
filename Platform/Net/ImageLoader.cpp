#include "Platform/Net/ImageLoader.h"

#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {
runtime::Service<ImageLoader>& ImageLoader::service() {
  static runtime::NeverDestroyed<runtime::Service<ImageLoader>> loader(
      [] { return std::make_shared<NetworkImageLoader>(); });
  return *loader;
}

ImageLoader& ImageLoader::shared() { return service().get(); }

void ImageLoader::completeLater(Completion completion, std::optional<ui::Image> image,
                                std::optional<runtime::Error> error) {
  if (!completion) return;
  runtime::RunLoop::main().post([completion = std::move(completion), image = std::move(image),
                                 error = std::move(error)]() mutable { completion(std::move(image), std::move(error)); });
}

}  // namespace platform::net
