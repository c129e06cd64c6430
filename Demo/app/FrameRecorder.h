#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

typedef struct _cairo_surface cairo_surface_t;

namespace demo {

/// Headless presentation: the player's view tree drawn into PNG files, and at the end one contact
/// sheet of them.
///
/// `capture` draws the tree as it is now into "<folder>/frame-NNNN.png" (numbered from 1) and
/// keeps a thumbnail; `writeContactSheet` lays the thumbnails out in rows, each under its frame's
/// number and time. At most `kMaxThumbnails` are kept, however long the run: once there would be
/// more, every other one goes and from then on only every other frame gets one, so the sheet
/// spans the whole run at even steps. Files of an earlier run in the folder are replaced. Main
/// thread only.
class FrameRecorder {
 public:
  static constexpr int kMaxThumbnails = 72;

  /// Makes `folder` when it is missing; `problem` is set when it cannot be used.
  FrameRecorder(std::string folder, platform::ui::Size size, std::string& problem);
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  /// Writes the next frame of `root`, taken `seconds` into the run; its path, or "" when writing failed.
  std::string capture(platform::ui::View& root, double seconds);
  /// "<folder>/contact-sheet.png", or "" when there are no frames or writing failed.
  std::string writeContactSheet() const;

  const std::string& folder() const { return folder_; }
  int frameCount() const { return frames_; }
  int thumbnailCount() const { return static_cast<int>(thumbnails_.size()); }

 private:
  struct Thumbnail {
    cairo_surface_t* surface;
    double seconds;
    int frame;
  };

  void keepThumbnail(cairo_surface_t* image, int width, int height, double seconds);

  std::string folder_;
  platform::ui::Size size_;
  int frames_ = 0;
  // A frame gets a thumbnail when its number less one is a multiple of this.
  int thumbnailEvery_ = 1;
  std::vector<Thumbnail> thumbnails_;
};

}  // namespace demo
