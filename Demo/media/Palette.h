#pragma once

namespace demo::palette {

/// A colour of the demo's artwork, 0...255 per channel.
struct Rgb {
  int red;
  int green;
  int blue;
};

// The plain colour that fills most of each overlay picture. None of them occurs in the match
// video, so the end-to-end test can find each overlay by its colour in a rendered frame.
inline constexpr Rgb kSponsorVolta{245, 130, 32};    // the image overlay as first added
inline constexpr Rgb kSponsorKestrel{104, 44, 150};  // the image overlay after the broadcaster's change
inline constexpr Rgb kLowerThird{0, 84, 104};        // the banner

// The two clubs of the match, in their shirts and on the poll's pictures.
inline constexpr Rgb kHomeShirt{190, 22, 44};
inline constexpr Rgb kAwayShirt{28, 78, 170};

}  // namespace demo::palette
