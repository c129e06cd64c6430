#include "Platform/Foundation/UrlOpener.h"

#include "Platform/Foundation/XdgUrlOpener.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::foundation {
runtime::Service<UrlOpener>& UrlOpener::service() {
  static runtime::NeverDestroyed<runtime::Service<UrlOpener>> opener([] { return std::make_shared<XdgUrlOpener>(); });
  return *opener;
}

UrlOpener& UrlOpener::shared() { return service().get(); }

}  // namespace platform::foundation
