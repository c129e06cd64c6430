// orvanetv-demo-media: draws the demo backend's pictures and its match video.
//   orvanetv-demo-media FOLDER
// writes FOLDER/images/<name>.png, FOLDER/video/playlist.m3u8 with its segments, and last
// FOLDER/media.stamp, so a build that stopped half-way is done again.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "HlsWriter.h"
#include "MatchScene.h"
#include "Pictures.h"

namespace {

constexpr int kFramesPerSecond = 25;
// The video loops after this long: long enough that a viewer hardly notices.
constexpr double kLoopSeconds = 60;

bool writeVideo(const std::string& folder) {
  demo::MatchScene scene(kLoopSeconds);
  demo::HlsWriter writer(folder, demo::MatchScene::kWidth, demo::MatchScene::kHeight, kFramesPerSecond, kLoopSeconds);
  cairo_surface_t* picture =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, demo::MatchScene::kWidth, demo::MatchScene::kHeight);
  cairo_t* cr = cairo_create(picture);
  const int frames = static_cast<int>(kLoopSeconds * kFramesPerSecond);
  bool ok = writer.problem().empty();
  for (int i = 0; ok && i < frames; ++i) {
    cairo_save(cr);
    scene.draw(cr, static_cast<double>(i) / kFramesPerSecond);
    cairo_restore(cr);
    cairo_surface_flush(picture);
    ok = writer.push(cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  ok = ok && writer.finish();
  if (!ok) std::fprintf(stderr, "orvanetv-demo-media: %s\n", writer.problem().c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::remove(folder / "media.stamp", error);
  std::filesystem::remove_all(folder / "video", error);
  for (const char* part : {"images", "video"}) {
    std::filesystem::create_directories(folder / part, error);
    if (error) {
      std::fprintf(stderr, "orvanetv-demo-media: cannot make %s: %s\n", (folder / part).c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  if (!demo::writePictures((folder / "images").string()) || !writeVideo((folder / "video").string())) return 1;
  std::ofstream(folder / "media.stamp") << "done\n";
  return 0;
}
