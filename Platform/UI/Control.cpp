#include "Platform/UI/Control.h"

namespace platform::ui {

void Control::sendTouchUpInside() {
  // An action may register more actions or drop the control: run the ones present now, from a copy.
  const auto actions = actions_;
  for (const auto& action : actions) {
    if (action) action();
  }
}

}  // namespace platform::ui
