#pragma once

#include "Platform/UI/View.h"

namespace platform::ui {

/// The small white spinning indicator (20 x 20 unless given another frame). Hidden whenever it
/// is not animating: showing it while stopped keeps it hidden, starting it shows it.
class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(const Rect& frame = Rect(0, 0, 20, 20));

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  /// The main run loop's time of the last start: the spinner's phase counts from it.
  double animationStartTime() const { return startTime_; }
  const Color& color() const { return color_; }

  void setHidden(bool hidden) override;

 private:
  bool animating_ = false;
  double startTime_ = 0;
  Color color_ = Color::white();
};

}  // namespace platform::ui
