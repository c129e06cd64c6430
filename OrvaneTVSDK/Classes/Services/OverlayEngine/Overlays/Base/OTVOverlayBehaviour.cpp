#include "Services/OverlayEngine/Overlays/Base/OTVOverlayBehaviour.h"

namespace otv {

const std::array<OTVOverlayBehaviour, 25>& OTVOverlayBehaviourAllBehaviours() {
  static constexpr std::array<OTVOverlayBehaviour, 25> kAll = allCases<OTVOverlayBehaviour>();
  return kAll;
}

bool runsAnimation(OTVOverlayBehaviour behaviour) {
  return behaviour != OTVOverlayBehaviour::none && behaviour != OTVOverlayBehaviour::openUrl &&
         behaviour != OTVOverlayBehaviour::openUrlAndExit;
}

}  // namespace otv
