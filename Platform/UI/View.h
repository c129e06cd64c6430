#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Runtime/LivenessToken.h"
#include "Platform/UI/AnimationState.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/ViewAnimationHooks.h"

namespace platform::ui {

class TapGestureRecognizer;

/// A rectangle of the screen with its look, its subviews and its touch handling.
///
/// Ownership: views are always made with std::make_shared. A superview owns its subviews; a
/// view's link to its superview does not own it and reads as null once the superview is gone.
/// Subviews may be added from a constructor (the superview link is a plain back pointer).
/// Removing a view from its superview frees it unless something else holds it.
///
/// Geometry: `frame` is in the superview's coordinates; `bounds` is the view's own coordinate
/// space (origin usually zero, size always the frame's size); `center` is the frame's centre.
/// Setting any of the three changes the model value at once, after telling the installed
/// ViewAnimationHooks (`frameWillChange` with the old frame), so an open animation block can
/// animate the change. `presentation()` is what is on screen now; the renderer draws it.
///
/// Drawing: the renderer draws every view's own look from the properties below (background,
/// corner radius, border, shadow, alpha clamped to 0...1, clipping), then the content of the
/// platform classes it knows (Label, ImageView, ActivityIndicator, the video layer view; a
/// Button shows through its image view and title label subviews), then the subviews back to
/// front. A subclass of another kind draws nothing of its own beyond its look and subviews.
/// A host lays the tree out (`layoutIfNeeded` on the root) before drawing it.
///
/// Everything runs on the main thread.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = Rect());
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Geometry (model values).
  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  /// Origin `boundsOrigin`, size the frame's size.
  Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
  /// Keeps the centre; the frame takes the new size, the bounds the new origin.
  void setBounds(const Rect& bounds);
  Point center() const { return Point{frame_.midX(), frame_.midY()}; }
  /// Keeps the size.
  void setCenter(Point center);
  /// The installed animation hooks' presentation, or the model values when none are installed.
  Presentation presentation() const;
  /// The animation module's state for this view, or null before its first animation.
  AnimationState* animationState() { return animationState_.get(); }
  const AnimationState* animationState() const { return animationState_.get(); }
  void setAnimationState(std::unique_ptr<AnimationState> state) { animationState_ = std::move(state); }

  // Look.
  /// Stored as given; drawing clamps it to 0...1. Tells the hooks (`alphaWillChange`) first.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  /// Virtual so that a class can keep itself hidden (ActivityIndicator while stopped).
  virtual void setHidden(bool hidden) { hidden_ = hidden; }
  /// None: the view paints no background. Solid or pattern (anchored at the view's origin).
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  /// On by default; Label and ImageView turn it off.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

  // Layer look. Defaults: corner radius 0, border width 0 in opaque black, shadow opaque black
  // at offset (0, -3) with opacity 0 (no shadow). A border colour of none draws no border.
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  const std::optional<Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<Color> color) { borderColor_ = std::move(color); }
  const Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(Color color) { shadowColor_ = std::move(color); }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { shadowOffset_ = offset; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }

  // The tree.
  /// The superview, or null (none, already gone, or still inside its constructor).
  std::shared_ptr<View> superview() const;
  /// Back to front. Taking a subview out costs constant time whatever the number of subviews
  /// (no search, no shifting); the list is brought up to date when it is next read, in one pass.
  /// The reference stays valid until the subviews change.
  const std::vector<std::shared_ptr<View>>& subviews() const;
  /// Puts `view` on top of the subviews, taking it from its current superview first (also when
  /// that is this view). Adding null, the view itself or one of its ancestors does nothing but
  /// write a console line.
  void addSubview(std::shared_ptr<View> view);
  /// Puts `view` right below `sibling`; when `sibling` is not a subview, on top. Linear in the
  /// number of subviews.
  void insertSubview(std::shared_ptr<View> view, const std::shared_ptr<View>& belowSubview);
  /// Takes the view out of its superview (nothing without one).
  void removeFromSuperview();
  /// True when this view is `view` or lies anywhere inside it.
  bool isDescendant(const View& view) const;

  // Coordinates (model values). A null view means the root's coordinates (the top-most
  // ancestor's superview space).
  Point convert(Point point, const View* to) const;
  Point convertFrom(Point point, const View* from) const;

  // Layout.
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  /// Never moves the view; only later changes of the superview's size apply. Each change of a
  /// view's bounds size resizes its subviews by their masks at once (inside an open animation
  /// block, they animate along), then asks for a layout pass.
  void setAutoresizingMask(AutoresizingMask mask);
  /// The layout pass's work for this view. The base brings every subview up to date with its
  /// autoresizing mask (the resizing above) and nothing else; overrides call it first.
  virtual void layoutSubviews();
  /// Asks for a layout pass. Passes are coalesced: one task on the main run loop lays out
  /// every view that asked (also after a change of a view's bounds size), superviews first.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  /// Lays out now this view (when it needs it) and then its descendants that need it.
  void layoutIfNeeded();

  // Touches.
  /// The deepest view under `point` (in this view's bounds coordinates) that takes touches:
  /// none when this view's interaction is off, it is hidden, its alpha is below 0.01 or the
  /// point lies outside its bounds; else the first answer of the subviews, front-most first;
  /// else this view. Reads model values.
  virtual std::shared_ptr<View> hitTest(Point point);
  /// True when `point` (bounds coordinates) lies inside the bounds.
  bool pointInside(Point point) const { return bounds().contains(point); }
  /// Adds a tap recogniser; it fires for taps whose hit view is this view or a descendant
  /// (see sendTap). A recogniser belongs to one view: adding it elsewhere moves it.
  void addGestureRecognizer(std::shared_ptr<TapGestureRecognizer> recognizer);
  /// Detaches `recognizer` from this view; it fires no more for it. A recogniser that is not
  /// attached here (null, elsewhere or nowhere) is left alone.
  void removeGestureRecognizer(const std::shared_ptr<TapGestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<TapGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  /// Expires when the view is destroyed. It exists from the constructor on, so actions set up in
  /// a constructor can target the view without owning it (Control::addTarget and
  /// TapGestureRecognizer with a view pointer).
  runtime::LivenessToken::Watch lifetime() const { return lifetime_.watch(); }

 private:
  friend class LayoutPass;

  void setFrameModel(const Rect& frame);
  void resizeSubviews();
  void resizeSubview(View& subview);
  void takeSubview(const std::shared_ptr<View>& view);
  /// The slot in `subviews_` that holds `subview`, or null when it holds none.
  std::shared_ptr<View>* slotOf(const View& subview);
  /// Drops the empty slots that taken-out subviews left and renumbers the rest.
  void compactSubviews() const;
  Point toRoot(Point point) const;
  Point fromRoot(Point point) const;

  Rect frame_;
  Point boundsOrigin_;
  double alpha_ = 1;
  bool hidden_ = false;
  std::optional<Color> backgroundColor_;
  bool clipsToBounds_ = false;
  bool userInteractionEnabled_ = true;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  std::optional<Color> borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  Size shadowOffset_{0, -3};
  double shadowOpacity_ = 0;

  View* superview_ = nullptr;
  // Back to front. A subview taken out leaves its slot empty (counted in `emptySlots_`) until the
  // list is next read or added to, so that taking one out needs neither a search nor a shift.
  mutable std::vector<std::shared_ptr<View>> subviews_;
  mutable std::size_t emptySlots_ = 0;
  // This view's slot in its superview's `subviews_`.
  std::size_t slotInSuperview_ = 0;
  std::vector<std::shared_ptr<TapGestureRecognizer>> recognizers_;

  AutoresizingMask autoresizingMask_ = AutoresizingMask::none;
  // The superview's bounds size this view was last placed against (autoresizing reference).
  Size placedInSize_;
  bool needsLayout_ = true;
  std::unique_ptr<AnimationState> animationState_;
  // Last, so that it expires first when the view goes.
  runtime::LivenessToken lifetime_;
};

}  // namespace platform::ui
