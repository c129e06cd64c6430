#include "Platform/Foundation/UrlOpener.h"

#include "Platform/Foundation/XdgUrlOpener.h"

namespace platform::foundation {
namespace {
std::shared_ptr<UrlOpener>& installed() {
  static std::shared_ptr<UrlOpener> opener;
  return opener;
}
}  // namespace

UrlOpener& UrlOpener::shared() {
  std::shared_ptr<UrlOpener>& opener = installed();
  if (!opener) opener = std::make_shared<XdgUrlOpener>();
  return *opener;
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener) { installed() = std::move(opener); }

}  // namespace platform::foundation
