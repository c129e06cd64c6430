#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollAnimation.h"

#include "Platform/Animation/ViewAnimation.h"

namespace otv {

void animatePoll(double duration, const std::function<void()>& changes, std::function<void()> completion) {
  // The finished flag does not matter: an animation cut short has ended too.
  platform::animation::animate(duration, 0, {}, changes, [completion = std::move(completion)](bool) {
    if (completion) completion();
  });
}

}  // namespace otv
