#include "OrvaneTV.h"

#include "Common/Constants.h"
#include "OTVPlayerController.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace otv {

platform::runtime::Service<OrvaneTV>& OrvaneTV::service() {
  static platform::runtime::NeverDestroyed<platform::runtime::Service<OrvaneTV>> entry([] {
    // A host without its settings reads so first, before the controller's requests fail.
    Constants::reportMissingSettings();
    return std::shared_ptr<OrvaneTV>(new OrvaneTV());
  });
  return *entry;
}

std::shared_ptr<OrvaneTV> OrvaneTV::prepare() { return service().shared(); }

std::shared_ptr<OTVPlayerControllerProtocol> OrvaneTV::player() {
  const auto entry = prepare();
  return entry ? entry->playerController : nullptr;
}

OrvaneTV::OrvaneTV() : playerController(OTVPlayerController::make()) {}

}  // namespace otv
