// The headless demo's frames and contact sheet: however long a run, the sheet keeps a bounded
// number of thumbnails spread over the whole run, and every frame is still written.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Demo/app/FrameRecorder.h"
#include "Platform/UI/View.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

using demo::FrameRecorder;

struct SheetSize {
  int width = 0;
  int height = 0;
};

SheetSize sheetSize(const std::string& path) {
  cairo_surface_t* sheet = cairo_image_surface_create_from_png(path.c_str());
  SheetSize size;
  if (cairo_surface_status(sheet) == CAIRO_STATUS_SUCCESS) {
    size = {cairo_image_surface_get_width(sheet), cairo_image_surface_get_height(sheet)};
  }
  cairo_surface_destroy(sheet);
  return size;
}

TEST(FrameRecorderTest, KeepsABoundedNumberOfThumbnailsSpreadOverTheRun) {
  const platform::ui::Size size{64, 36};
  auto root = std::make_shared<platform::ui::View>(platform::ui::Rect(platform::ui::Point{}, size));
  root->setBackgroundColor(platform::ui::Color::black());
  struct Case {
    int frames;
    int thumbnails;
  };
  // Up to the bound every frame has its thumbnail; past it every other one is kept, and every
  // fourth past twice the bound.
  for (const Case& each : {Case{10, 10}, Case{FrameRecorder::kMaxThumbnails, FrameRecorder::kMaxThumbnails},
                           Case{FrameRecorder::kMaxThumbnails + 1, FrameRecorder::kMaxThumbnails / 2 + 1},
                           Case{4 * FrameRecorder::kMaxThumbnails + 3, FrameRecorder::kMaxThumbnails / 2 + 1}}) {
    SCOPED_TRACE(each.frames);
    ScratchFolder folder;
    std::string problem;
    FrameRecorder recorder(folder.path().string(), size, problem);
    ASSERT_EQ(problem, "");
    for (int i = 0; i < each.frames; ++i) ASSERT_NE(recorder.capture(*root, i * 0.5), "");
    EXPECT_EQ(recorder.frameCount(), each.frames);
    EXPECT_TRUE(
        std::filesystem::exists(folder.file("frame-" + std::to_string(10000 + each.frames).substr(1) + ".png")));
    EXPECT_EQ(recorder.thumbnailCount(), each.thumbnails);
    EXPECT_LE(recorder.thumbnailCount(), FrameRecorder::kMaxThumbnails);

    const std::string sheet = recorder.writeContactSheet();
    ASSERT_EQ(sheet, folder.file("contact-sheet.png").string());
    const SheetSize written = sheetSize(sheet);
    EXPECT_GT(written.width, 0);
    EXPECT_GT(written.height, 0);
  }
}

}  // namespace
}  // namespace otvtest
