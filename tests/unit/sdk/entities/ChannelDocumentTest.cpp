#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/Json.h"
#include "unit/sdk/entities/EntityTestSupport.h"
#include "Services/API/Entities/OTVChannel.h"

namespace otvtest {

using namespace otv;
namespace {

std::string channelDocument() {
  std::ifstream in(OTV_TEST_FIXTURES_DIR "/channel-35k.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChannelDocument, DecodesAWholeChannelWithItsOverlayTree) {
  platform::runtime::LogCapture log;
  const auto json = jsonObject(channelDocument());
  const OTVChannel channel(json);

  ASSERT_TRUE(channel.live);
  EXPECT_EQ(channel.live->platform()->getPlatformType(), OTVPlatformType::videoOrvane);
  EXPECT_TRUE(channel.live->user());
  ASSERT_TRUE(channel.overlays && channel.liveOverlays);
  EXPECT_EQ(channel.overlays->size() + channel.liveOverlays->size(), 20u);
  int polls = 0;
  for (const auto* list : {&*channel.overlays, &*channel.liveOverlays}) {
    for (const auto& overlay : *list) {
      EXPECT_NE(overlay.getOverlayType(), OTVOverlayType::unknown) << *overlay.type;
      ASSERT_TRUE(overlay.data);
      const auto* hotspot = overlay.data->defaultHotspot();
      ASSERT_NE(hotspot, nullptr);
      EXPECT_TRUE(hotspot->properties && hotspot->assets && hotspot->assets->images);
      if (overlay.getOverlayType() == OTVOverlayType::headToHeadPoll) {
        ++polls;
        ASSERT_TRUE(hotspot->poll && overlay.poll);
        EXPECT_TRUE(hotspot->poll->leftentry && hotspot->poll->rightentry);
        EXPECT_TRUE(hotspot->poll->backgroundColor);
        EXPECT_EQ(overlay.poll->choices->size(), 2u);
      }
      if (overlay.getOverlayType() == OTVOverlayType::banner) {
        EXPECT_TRUE(hotspot->dismiss);
      }
    }
  }
  EXPECT_GT(polls, 0);
  EXPECT_TRUE(log.lines().empty()) << "every address in the document is absolute";

  // Decoding again gives equal value records, and a stream object of its own.
  const OTVChannel again(json);
  EXPECT_EQ(again.overlays, channel.overlays);
  EXPECT_EQ(again.liveOverlays, channel.liveOverlays);
  EXPECT_NE(again.live, channel.live);
  EXPECT_EQ(again.live->serialize(), channel.live->serialize());
}

}  // namespace
}  // namespace otvtest
