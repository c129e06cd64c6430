#include "Platform/Media/PipelineErrorText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace otvtest {
namespace {

using platform::media::kPipelineErrorBytes;
using platform::media::pipelineErrorText;

// What GStreamer's errors say, as the HLS demuxer passes on its sources' errors (their debug text
// joined to the words) and as other elements give them.
TEST(PipelineErrorTextTest, TheHostGetsTheWordsWithoutDebugTextOrLineBreaks) {
  struct Case {
    const char* what;
    std::string message;
    std::string words;
  };
  const std::string location = "../Platform/Media/StreamSource.cpp(382): open (): ";
  const std::string elements = "/GstPlayBin:playbin2/GstURIDecodeBin:uridecodebin2/OtvStreamSource:otvstreamsource2:";
  const std::vector<Case> cases = {
      {"words alone", "Internal data stream error.", "Internal data stream error."},
      {"debug joined on the line", "Not found: " + location + elements + "\nHTTP status 404", "Not found"},
      {"debug on the next line", "The server answered with another range:\n/work/Platform/Media/StreamSource.cpp(392): " +
                                     std::string("open (): ") + elements + "\nasked from 188, given from 0",
       "The server answered with another range"},
      {"an absolute path", "Could not read from the server: /src/a b/x.c(7): f (): " + elements,
       "Could not read from the server"},
      {"colons in the words themselves", "Could not open resource for reading: host: no answer",
       "Could not open resource for reading: host: no answer"},
      {"a bracket that is no line number", "Error (decoder): bad frame (3) at x", "Error (decoder): bad frame (3) at x"},
      {"nothing but debug text", location + elements, "Playback failed"},
      {"empty", "", "Playback failed"},
      {"white space and a colon", "  \t:\n", "Playback failed"},
      {"a carriage return ends the line", "Stream error\r\nmore", "Stream error"},
      {"a tab inside", "a\tb", "a\\tb"},
  };
  for (const Case& c : cases) EXPECT_EQ(pipelineErrorText(c.message), c.words) << c.what;
}

TEST(PipelineErrorTextTest, LongWordsAreCutAtACharacterBoundaryAndMarked) {
  // Two-byte characters across the bound: the cut never splits one.
  const std::string message = "x" + [] {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "\xC3\xA9";
    return text;
  }();
  const std::string words = pipelineErrorText(message);
  const std::string marker = "…[" + std::to_string(message.size()) + " bytes]";
  ASSERT_TRUE(words.ends_with(marker)) << words;
  EXPECT_EQ(words.size() - marker.size(), kPipelineErrorBytes - 1);
}

}  // namespace
}  // namespace otvtest
