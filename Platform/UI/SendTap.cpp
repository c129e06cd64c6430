#include "Platform/UI/SendTap.h"

#include <vector>

#include "Platform/UI/Control.h"
#include "Platform/UI/TapGestureRecognizer.h"
#include "Platform/UI/View.h"

namespace platform::ui {

std::shared_ptr<View> sendTap(View& root, Point point) {
  const auto hit = root.hitTest(point);
  if (!hit) return nullptr;
  // Hold the whole chain: an action may take views out of the tree.
  std::vector<std::shared_ptr<View>> chain;
  for (auto view = hit; view; view = view->superview()) {
    chain.push_back(view);
    if (view.get() == &root) break;
  }
  for (const auto& view : chain) {
    if (!view->gestureRecognizers().empty()) {
      const auto recognizer = view->gestureRecognizers().front();
      recognizer->fire();
      return view;
    }
    if (auto control = std::dynamic_pointer_cast<Control>(view)) {
      control->sendTouchUpInside();
      return view;
    }
  }
  return nullptr;
}

}  // namespace platform::ui
