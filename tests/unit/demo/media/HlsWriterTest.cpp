#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HlsWriter.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

// What the process writes to its standard error while the object lives.
class CapturedStandardError {
 public:
  CapturedStandardError() : file_(std::tmpfile()) {
    std::fflush(stderr);
    if (file_) {
      saved_ = dup(STDERR_FILENO);
      dup2(fileno(file_), STDERR_FILENO);
    }
  }
  ~CapturedStandardError() {
    restore();
    if (file_) std::fclose(file_);
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  bool capturing() const { return saved_ >= 0; }
  /// Ends the capture and gives what was written.
  std::string text() {
    restore();
    std::string written;
    if (!file_) return written;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) written.push_back(static_cast<char>(c));
    return written;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::FILE* file_;
  int saved_ = -1;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build draws the demo's video with this writer and shows what it prints: a clip that
// encodes well prints nothing, so a line in the build's output is always worth reading.
TEST(HlsWriterTest, AShortClipIsWrittenWholeWithoutAWordOnStandardError) {
  ScratchFolder folder;
  constexpr int kWidth = 64;
  constexpr int kHeight = 36;
  constexpr int kFramesPerSecond = 25;
  std::vector<unsigned char> picture(kWidth * kHeight * 4);
  CapturedStandardError captured;
  ASSERT_TRUE(captured.capturing());
  bool written = false;
  std::string problem;
  {
    demo::HlsWriter writer(folder.path().string(), kWidth, kHeight, kFramesPerSecond, 1.0);
    bool pushed = writer.problem().empty();
    for (int frame = 0; pushed && frame < kFramesPerSecond; ++frame) {
      for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(frame * 9 + i / 256);
      pushed = writer.push(picture.data(), kWidth * 4);
    }
    written = pushed && writer.finish();
    problem = writer.problem();
  }
  const std::string errorText = captured.text();
  ASSERT_TRUE(written) << problem;
  EXPECT_EQ(errorText, "");
  EXPECT_NE(fileText(folder.file("playlist.m3u8")).find("#EXT-X-ENDLIST"), std::string::npos);
  EXPECT_GT(std::filesystem::file_size(folder.file("segment00.ts")), 0u);
}

}  // namespace
}  // namespace otvtest
