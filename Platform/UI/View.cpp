#include "Platform/UI/View.h"

#include <algorithm>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/TapGestureRecognizer.h"

namespace platform::ui {

// The coalesced layout pass: views that asked for layout since the last pass, and whether a
// pass is queued on the main run loop. The queued task holds the token; when the loop drops
// the task unrun (a test's loop going away), the token dies and the next request queues again.
class LayoutPass {
 public:
  static void request(View& view) {
    std::weak_ptr<View> weak = view.weak_from_this();
    if (weak.expired()) return;  // still being made; it is registered when added to a superview
    pending().push_back(std::move(weak));
    if (!queued().expired()) return;
    auto token = std::make_shared<bool>(true);
    queued() = token;
    runtime::RunLoop::main().post([token] { run(); });
  }

 private:
  static std::vector<std::weak_ptr<View>>& pending() {
    static std::vector<std::weak_ptr<View>> views;
    return views;
  }
  static std::weak_ptr<bool>& queued() {
    static std::weak_ptr<bool> token;
    return token;
  }

  static void run() {
    queued().reset();
    std::vector<std::weak_ptr<View>> views;
    views.swap(pending());
    std::vector<std::shared_ptr<View>> roots;
    for (const auto& weak : views) {
      auto view = weak.lock();
      if (!view) continue;
      View* root = view.get();
      while (root->superview_ != nullptr) root = root->superview_;
      auto strongRoot = root->weak_from_this().lock();
      if (!strongRoot) strongRoot = view;
      if (std::find(roots.begin(), roots.end(), strongRoot) == roots.end()) roots.push_back(strongRoot);
    }
    for (const auto& root : roots) root->layoutIfNeeded();
  }
};

namespace {

// One axis of the autoresizing rule: the flexible parts among (leading margin, length,
// trailing margin) share the change of the superview's length in proportion to their sizes.
void resizeAxis(double& position, double& length, double oldSuperLength, double newSuperLength, bool flexibleLeading,
                bool flexibleLength, bool flexibleTrailing) {
  const int flexibleCount = int(flexibleLeading) + int(flexibleLength) + int(flexibleTrailing);
  if (flexibleCount == 0) return;
  const double leading = position;
  const double trailing = oldSuperLength - position - length;
  const double flexibleTotal =
      (flexibleLeading ? leading : 0) + (flexibleLength ? length : 0) + (flexibleTrailing ? trailing : 0);
  const double delta = newSuperLength - oldSuperLength;
  auto share = [&](double part) { return flexibleTotal != 0 ? delta * part / flexibleTotal : delta / flexibleCount; };
  if (flexibleLeading) position = leading + share(leading);
  if (flexibleLength) length += share(length);
}

}  // namespace

View::View(const Rect& frame) : frame_(frame) {}

View::~View() {
  for (const auto& subview : subviews_) {
    if (subview) subview->superview_ = nullptr;
  }
  for (const auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void View::setFrameModel(const Rect& frame) {
  const bool resized = frame.size != frame_.size;
  frame_ = frame;
  if (superview_ != nullptr) placedInSize_ = superview_->frame_.size;
  if (resized) {
    resizeSubviews();
    setNeedsLayout();
  }
}

void View::setFrame(const Rect& frame) {
  if (auto* hooks = ViewAnimationHooks::installed()) hooks->frameWillChange(*this, frame_);
  setFrameModel(frame);
}

void View::setBounds(const Rect& bounds) {
  if (auto* hooks = ViewAnimationHooks::installed()) hooks->frameWillChange(*this, frame_);
  const Point c = center();
  boundsOrigin_ = bounds.origin;
  setFrameModel(Rect(c.x - bounds.width() / 2, c.y - bounds.height() / 2, bounds.width(), bounds.height()));
}

void View::setCenter(Point center) {
  if (auto* hooks = ViewAnimationHooks::installed()) hooks->frameWillChange(*this, frame_);
  setFrameModel(Rect(center.x - frame_.width() / 2, center.y - frame_.height() / 2, frame_.width(), frame_.height()));
}

Presentation View::presentation() const {
  if (auto* hooks = ViewAnimationHooks::installed()) return hooks->presentation(*this);
  return Presentation{frame_, alpha_, 1, 1};
}

void View::setAlpha(double alpha) {
  if (auto* hooks = ViewAnimationHooks::installed()) hooks->alphaWillChange(*this, alpha_);
  alpha_ = alpha;
}

std::shared_ptr<View> View::superview() const {
  return superview_ != nullptr ? superview_->weak_from_this().lock() : nullptr;
}

bool View::isDescendant(const View& view) const {
  for (const View* v = this; v != nullptr; v = v->superview_) {
    if (v == &view) return true;
  }
  return false;
}

const std::vector<std::shared_ptr<View>>& View::subviews() const {
  compactSubviews();
  return subviews_;
}

void View::compactSubviews() const {
  if (emptySlots_ == 0) return;
  std::erase_if(subviews_, [](const std::shared_ptr<View>& slot) { return !slot; });
  for (std::size_t i = 0; i < subviews_.size(); ++i) subviews_[i]->slotInSuperview_ = i;
  emptySlots_ = 0;
}

std::shared_ptr<View>* View::slotOf(const View& subview) {
  const std::size_t slot = subview.slotInSuperview_;
  if (slot < subviews_.size() && subviews_[slot].get() == &subview) return &subviews_[slot];
  // Not expected (every change of the list renumbers what it moves); searched so that the tree
  // stays sound all the same.
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &subview; });
  return it != subviews_.end() ? &*it : nullptr;
}

// Takes `view` out of wherever it is, keeping it alive through the caller's reference, and
// makes this view its superview; the caller puts it into `subviews_` and numbers its slot.
void View::takeSubview(const std::shared_ptr<View>& view) {
  if (View* old = view->superview_) {
    if (auto* slot = old->slotOf(*view)) {
      slot->reset();
      ++old->emptySlots_;
    }
  }
  view->superview_ = this;
  view->placedInSize_ = frame_.size;
  if (view->needsLayout_) LayoutPass::request(*view);
}

void View::addSubview(std::shared_ptr<View> view) {
  if (!view || isDescendant(*view)) {
    runtime::Log::line("View: refused to add a view that is null, the view itself or one of its ancestors");
    return;
  }
  takeSubview(view);
  // Empty slots never make up more than half of the list, whatever is added and taken out.
  if (emptySlots_ * 2 > subviews_.size()) compactSubviews();
  view->slotInSuperview_ = subviews_.size();
  subviews_.push_back(std::move(view));
}

void View::insertSubview(std::shared_ptr<View> view, const std::shared_ptr<View>& belowSubview) {
  if (!view || isDescendant(*view)) {
    runtime::Log::line("View: refused to insert a view that is null, the view itself or one of its ancestors");
    return;
  }
  takeSubview(view);
  compactSubviews();
  std::size_t at = subviews_.size();
  if (belowSubview && belowSubview != view && belowSubview->superview_ == this) at = belowSubview->slotInSuperview_;
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), std::move(view));
  for (std::size_t i = at; i < subviews_.size(); ++i) subviews_[i]->slotInSuperview_ = i;
}

void View::removeFromSuperview() {
  if (superview_ == nullptr) return;
  View* superview = superview_;
  superview_ = nullptr;
  auto* slot = superview->slotOf(*this);
  if (slot == nullptr) return;
  std::shared_ptr<View> self = std::move(*slot);
  ++superview->emptySlots_;
  // `self` may hold the last reference: this view may be freed on return.
}

Point View::toRoot(Point point) const {
  Point p{point.x - boundsOrigin_.x + frame_.minX(), point.y - boundsOrigin_.y + frame_.minY()};
  return superview_ != nullptr ? superview_->toRoot(p) : p;
}

Point View::fromRoot(Point point) const {
  const Point p = superview_ != nullptr ? superview_->fromRoot(point) : point;
  return Point{p.x - frame_.minX() + boundsOrigin_.x, p.y - frame_.minY() + boundsOrigin_.y};
}

Point View::convert(Point point, const View* to) const {
  const Point root = toRoot(point);
  return to != nullptr ? to->fromRoot(root) : root;
}

Point View::convertFrom(Point point, const View* from) const {
  return fromRoot(from != nullptr ? from->toRoot(point) : point);
}

void View::setAutoresizingMask(AutoresizingMask mask) {
  autoresizingMask_ = mask;
  if (superview_ != nullptr) placedInSize_ = superview_->frame_.size;
}

void View::resizeSubview(View& subview) {
  const Size before = subview.placedInSize_;
  const Size now = frame_.size;
  if (before == now) return;
  const AutoresizingMask mask = subview.autoresizingMask_;
  Rect frame = subview.frame_;
  resizeAxis(frame.origin.x, frame.size.width, before.width, now.width,
             contains(mask, AutoresizingMask::flexibleLeftMargin), contains(mask, AutoresizingMask::flexibleWidth),
             contains(mask, AutoresizingMask::flexibleRightMargin));
  resizeAxis(frame.origin.y, frame.size.height, before.height, now.height,
             contains(mask, AutoresizingMask::flexibleTopMargin), contains(mask, AutoresizingMask::flexibleHeight),
             contains(mask, AutoresizingMask::flexibleBottomMargin));
  if (frame != subview.frame_) {
    subview.setFrame(frame);
  } else {
    subview.placedInSize_ = now;
  }
}

void View::resizeSubviews() {
  const auto subviews = this->subviews();
  for (const auto& subview : subviews) {
    if (subview->superview_ == this) resizeSubview(*subview);
  }
}

void View::layoutSubviews() { resizeSubviews(); }

void View::setNeedsLayout() {
  needsLayout_ = true;
  LayoutPass::request(*this);
}

void View::layoutIfNeeded() {
  const auto self = weak_from_this().lock();
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
  }
  const auto subviews = this->subviews();
  for (const auto& subview : subviews) {
    if (subview->superview_ == this) subview->layoutIfNeeded();
  }
}

std::shared_ptr<View> View::hitTest(Point point) {
  if (!userInteractionEnabled_ || hidden_ || alpha_ < 0.01 || !pointInside(point)) return nullptr;
  const auto subviews = this->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    const View& subview = **it;
    const Point inSubview{point.x - subview.frame_.minX() + subview.boundsOrigin_.x,
                          point.y - subview.frame_.minY() + subview.boundsOrigin_.y};
    if (auto hit = (*it)->hitTest(inSubview)) return hit;
  }
  return weak_from_this().lock();
}

void View::addGestureRecognizer(std::shared_ptr<TapGestureRecognizer> recognizer) {
  if (!recognizer) return;
  if (View* old = recognizer->view_) {
    auto& list = old->recognizers_;
    list.erase(std::find(list.begin(), list.end(), recognizer));
  }
  recognizer->view_ = this;
  recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer) {
  if (!recognizer || recognizer->view_ != this) return;
  recognizers_.erase(std::find(recognizers_.begin(), recognizers_.end(), recognizer));
  recognizer->view_ = nullptr;
}

}  // namespace platform::ui
