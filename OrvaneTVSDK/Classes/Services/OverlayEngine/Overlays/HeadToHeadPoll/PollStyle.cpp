#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollStyle.h"

#include "Extensions/Color+Extensions.h"

namespace otv {

void applyPollLabelStyle(platform::ui::Label& label, double minimumScaleFactor) {
  label.setTextAlignment(platform::ui::TextAlignment::center);
  label.setNumberOfLines(0);
  label.setTextShadowColor(platform::ui::Color::white(0.0, 0.5));
  label.setTextShadowOffset(platform::ui::Size{0, 1});
  label.setAdjustsFontSizeToFitWidth(true);
  label.setBaselineAdjustment(platform::ui::BaselineAdjustment::alignCenters);
  label.setMinimumScaleFactor(minimumScaleFactor);
}

void applyPollButtonStyle(platform::ui::View& button, const OTVOverlayDataHotspotPoll& poll) {
  button.setBackgroundColor(poll.buttonsTintColor ? changeAlpha(*poll.buttonsTintColor,
                                                                static_cast<double>(poll.buttonsTintOpacity) / 100.0)
                                                  : std::nullopt);
  button.setCornerRadius(poll.buttonsBorderRoundCornersEnable ? 2.0 : 0.0);
  button.setBorderWidth(poll.buttonsBorderThickness / 2);
  std::optional<platform::ui::Color> borderColor = poll.buttonsBorderColor;
  if (poll.buttonsBorderGradientEnable && borderColor) {
    borderColor = get3ColorsGradient(button.bounds().size, *borderColor);
  }
  button.setBorderColor(borderColor);
}

platform::ui::Rect pollButtonLabelFrame(const platform::ui::Rect& buttonFrame) {
  const double height = buttonFrame.height() * 0.7;
  return platform::ui::Rect(buttonFrame.minX(), buttonFrame.minY() + (buttonFrame.height() - height) / 2,
                            buttonFrame.width(), height);
}

}  // namespace otv
