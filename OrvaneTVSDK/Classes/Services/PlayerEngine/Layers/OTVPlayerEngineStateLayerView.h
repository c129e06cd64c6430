#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/PlayerEngine/Layers/OTVPlayerEngineState.h"

namespace otv {

/// The full-size layer between the player view and the overlays: it covers the video with a
/// loading indicator, a cover picture, the offline picture or a centred message, or with nothing.
/// The player engine makes it with its container's bounds and picks what it shows.
///
/// Its three subviews (cover image view, message label, indicator, bottom to top) are made once
/// and only hidden and shown; at most one of them is visible. Every `setState` rebuilds the
/// presentation from scratch. Main thread only; made with std::make_shared.
class OTVPlayerEngineStateLayerView : public platform::ui::View {
 public:
  /// Builds the subviews for the frame's size; the new layer shows nothing.
  explicit OTVPlayerEngineStateLayerView(const platform::ui::Rect& frame = platform::ui::Rect());

  const std::shared_ptr<platform::ui::ImageView>& fullScreenCoverImageView() const { return coverImageView_; }
  const std::shared_ptr<platform::ui::Label>& messageLabel() const { return messageLabel_; }
  const std::shared_ptr<platform::ui::ActivityIndicator>& loadingIndicatorView() const { return loadingIndicator_; }

  /// Switches to `state`. `data` is the cover picture's URL for `loadingCover` (none: nothing is
  /// shown; text that is no URL, or a picture that fails to load, leaves a black cover) and the
  /// text for `message`; the other states ignore it. A cover still loading is dropped by the next
  /// call, so a late picture never appears. The cover goes through the shared image loader.
  virtual void setState(OTVPlayerEngineState state, const std::optional<std::string>& data = std::nullopt);

  /// The inherited layout, then `updateRects()`.
  void layoutSubviews() override;
  /// The layout that autoresizing does not cover: `updateMessageRect()`.
  virtual void updateRects();
  /// Makes the message label exactly as large as its text (wrapped at 70 % of the layer's width)
  /// and centres it; 0 x 0 at the centre without text.
  virtual void updateMessageRect();
  /// The library's "channel_offline" picture, or none when the library has none.
  virtual std::optional<platform::ui::Image> getOfflineImage();

 private:
  std::shared_ptr<platform::ui::ImageView> coverImageView_;
  std::shared_ptr<platform::ui::Label> messageLabel_;
  std::shared_ptr<platform::ui::ActivityIndicator> loadingIndicator_;
};

}  // namespace otv
