#include "Platform/Net/ImageLoader.h"

#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {
namespace {
std::shared_ptr<ImageLoader>& installed() {
  static std::shared_ptr<ImageLoader> loader;
  return loader;
}
}  // namespace

ImageLoader& ImageLoader::shared() {
  std::shared_ptr<ImageLoader>& loader = installed();
  if (!loader) loader = std::make_shared<NetworkImageLoader>();
  return *loader;
}

void ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) { installed() = std::move(loader); }

void ImageLoader::completeLater(Completion completion, std::optional<ui::Image> image,
                                std::optional<runtime::Error> error) {
  if (!completion) return;
  runtime::RunLoop::main().post([completion = std::move(completion), image = std::move(image),
                                 error = std::move(error)]() mutable { completion(std::move(image), std::move(error)); });
}

}  // namespace platform::net
