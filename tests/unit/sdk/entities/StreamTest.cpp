/*
 * Unit tests for OTVPlatform and OTVStream. OTVPlatform maps its type text exactly onto
 * OTVPlatformType. OTVStream is used through shared_ptr, hands out its platform as a shared
 * pointer, and serializes to an analytics dictionary that nests the platform and user
 * dictionaries. The tests also check that separate decodes build separate objects, that holders of
 * one pointer share a single stream, and that a subclass's setter override changes what decoding
 * stores.
 */
#include "Services/API/Entities/OTVStream.h"

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/AnalyticsValue.h"
#include "support/Json.h"

namespace otvtest {

namespace {

using otv::OTVPlatform;
using otv::OTVPlatformType;
using otv::OTVStream;
using platform::foundation::AnalyticsDictionary;

// Only the exact raw texts map to a platform kind. Absent, empty, differently cased or padded text
// gives unknown.
TEST(OTVPlatform, PlatformTypeMatchesTheRawTextExactly) {
  struct Case {
    std::optional<std::string> type;
    OTVPlatformType expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, OTVPlatformType::unknown},       {"", OTVPlatformType::unknown},
      {"unknown", OTVPlatformType::unknown},          {"twitch", OTVPlatformType::unknown},
      {"video/twitch", OTVPlatformType::videoTwitch}, {"video/youtube", OTVPlatformType::videoYouTube},
      {"video/orvane", OTVPlatformType::videoOrvane}, {"Video/twitch", OTVPlatformType::unknown},
      {"video/Twitch", OTVPlatformType::unknown},     {"video/twitch ", OTVPlatformType::unknown},
      {" video/youtube", OTVPlatformType::unknown},
  };
  for (const auto& c : cases) {
    OTVPlatform platform;
    platform.setType(c.type);
    EXPECT_EQ(platform.getPlatformType(), c.expected) << c.type.value_or("<absent>");
  }
  EXPECT_EQ(platform::foundation::fromRawValue<OTVPlatformType>(""), std::nullopt);
  EXPECT_EQ(platform::foundation::fromRawValue<OTVPlatformType>("unknown"), OTVPlatformType::unknown);
  // Each case must round-trip through its raw value and hash the same as its position in the list,
  // so reordering the list changes the hashes.
  for (std::size_t i = 0; i < otv::OTVPlatformTypeAllTypes().size(); ++i) {
    const auto type = otv::OTVPlatformTypeAllTypes()[i];
    EXPECT_EQ(platform::foundation::fromRawValue<OTVPlatformType>(otv::rawValue(type)), type);
    EXPECT_EQ(std::hash<OTVPlatformType>{}(type), std::hash<std::int64_t>{}(static_cast<std::int64_t>(i)));
  }
  EXPECT_EQ(otv::OTVPlatformTypeAllTypes().front(), OTVPlatformType::unknown);
}

// The platform takes its id from the "id" key, not "_id", and serializes an absent id as empty
// text.
TEST(OTVPlatform, ReadsIdNotUnderscoreId) {
  const OTVPlatform platform(jsonObject(R"({"_id": "p0", "name": "Twitch", "type": "video/twitch", "icon": "i.png"})"));
  EXPECT_EQ(platform.id(), std::nullopt);
  EXPECT_EQ(platform.serialize(),
            (AnalyticsDictionary{{"id", ""}, {"name", "Twitch"}, {"type", "video/twitch"}, {"icon", "i.png"}}));
  EXPECT_EQ(OTVPlatform(jsonObject(R"({"id": "p1"})")).id(), "p1");
}

// The stream takes its id from _id, its channel from channel, and ownership from
// isCurrentUserOwner; the channelId, owned and id keys are ignored. serialize() writes ten
// entries, and the expected JSON text lists keys alphabetically at both nesting levels.
TEST(OTVStream, DecodesTheKeyTableAndNestsPlatformAndUserInItsDictionary) {
  const auto stream = std::make_shared<OTVStream>(jsonObject(R"({"_id": "s1", "src": "https://v/x.m3u8", "name": "Show",
      "channel": "c1", "live": true, "vod": false, "watch": true, "isCurrentUserOwner": true,
      "platform": {"id": "p1", "name": "Orvane", "type": "video/orvane", "icon": "o.png"},
      "user": {"_id": "u1", "validated": true}, "channelId": "no", "owned": false, "id": "no"})"));
  EXPECT_EQ(stream->id(), "s1");
  EXPECT_EQ(stream->src(), "https://v/x.m3u8");
  EXPECT_EQ(stream->channelId(), "c1");
  EXPECT_TRUE(stream->live());
  EXPECT_FALSE(stream->vod());
  EXPECT_TRUE(stream->watch());
  EXPECT_TRUE(stream->owned());
  ASSERT_TRUE(stream->platform());
  EXPECT_EQ(stream->platform()->getPlatformType(), OTVPlatformType::videoOrvane);
  ASSERT_TRUE(stream->user());
  EXPECT_EQ(stream->user()->id, "u1");

  const AnalyticsDictionary dictionary = stream->serialize();
  EXPECT_EQ(dictionary.size(), 10u);
  EXPECT_EQ(dictionary.at("id"), platform::foundation::AnalyticsValue("s1"));
  EXPECT_EQ(dictionary.at("channelId"), platform::foundation::AnalyticsValue("c1"));
  EXPECT_EQ(dictionary.at("owned"), platform::foundation::AnalyticsValue(true));
  EXPECT_EQ(dictionary.at("vod"), platform::foundation::AnalyticsValue(false));
  EXPECT_EQ(dictionary.at("platform"), platform::foundation::AnalyticsValue(stream->platform()->serialize()));
  EXPECT_EQ(dictionary.at("user"), platform::foundation::AnalyticsValue(stream->user()->serialize()));
  EXPECT_EQ(platform::foundation::toJsonText(dictionary),
            R"({"channelId":"c1","id":"s1","live":true,"name":"Show",)"
            R"("owned":true,"platform":{"icon":"o.png","id":"p1","name":"Orvane","type":"video/orvane"},)"
            R"("src":"https://v/x.m3u8","user":{"disabled":false,"displayName":"","email":"","firstName":"",)"
            R"("id":"u1","lastName":"","profileImageLink":"","twofactor":false,"validated":true},"vod":false,)"
            R"("watch":true})");
}

// A live value that is not a boolean reads as false. Null or an array for platform or user gives
// no object, and serialize() then writes empty text for them. An empty object instead produces
// that type's default dictionary.
TEST(OTVStream, AbsentPartsAreEmptyTextButPresentEmptyPartsAreDictionaries) {
  const OTVStream bare(jsonObject(R"({"live": "yes", "platform": null, "user": []})"));
  EXPECT_FALSE(bare.live());
  EXPECT_EQ(bare.platform(), nullptr);
  const AnalyticsDictionary bareDictionary = bare.serialize();
  EXPECT_EQ(bareDictionary.size(), 10u);
  for (const char* key : {"id", "src", "name", "channelId", "platform", "user"}) {
    EXPECT_EQ(bareDictionary.at(key), platform::foundation::AnalyticsValue("")) << key;
  }
  for (const char* key : {"live", "vod", "watch", "owned"}) {
    EXPECT_EQ(bareDictionary.at(key), platform::foundation::AnalyticsValue(false)) << key;
  }

  const OTVStream empties(jsonObject(R"({"platform": {}, "user": {}})"));
  ASSERT_TRUE(empties.platform());
  EXPECT_EQ(empties.serialize().at("platform"), platform::foundation::AnalyticsValue(OTVPlatform().serialize()));
  EXPECT_EQ(empties.serialize().at("user"), platform::foundation::AnalyticsValue(otv::OTVUser().serialize()));
}

// Two constructions from the same JSON give distinct streams and platforms with equal
// dictionaries. Copies of one shared pointer share the stream, so a rename through one holder is
// seen through the other. The platform stays alive until the last holder is reset.
TEST(OTVStream, IsSharedByEveryHolderWhileEachDecodeMakesNewObjects) {
  const auto source = jsonObject(R"({"_id": "s1", "platform": {"type": "video/twitch"}})");
  auto first = std::make_shared<OTVStream>(source);
  auto second = std::make_shared<OTVStream>(source);
  EXPECT_NE(first, second);
  EXPECT_NE(first->platform(), second->platform());
  EXPECT_EQ(first->serialize(), second->serialize());

  std::weak_ptr<OTVPlatform> platform = first->platform();
  auto holder = first;  // a copy of a record holding the stream
  holder->setName("renamed");
  EXPECT_EQ(first->name(), "renamed");
  first.reset();
  EXPECT_FALSE(platform.expired());
  holder.reset();
  EXPECT_TRUE(platform.expired());
}

// The decoding and accessor steps are virtual: a derived stream's overrides take part.
TEST(OTVStream, DerivedStreamsRefineTheVirtualSteps) {
  class TaggedStream : public OTVStream {
   public:
    // Constructing the base by default and then calling mapping here lets the overridden setName
    // take part in decoding.
    explicit TaggedStream(const platform::foundation::JsonObject& json) { mapping(json); }
    void setName(std::optional<std::string> value) override {
      OTVStream::setName(value ? std::optional("tagged " + *value) : value);
    }
  };
  const TaggedStream stream(jsonObject(R"({"name": "Show"})"));
  EXPECT_EQ(stream.name(), "tagged Show");
  EXPECT_EQ(stream.serialize().at("name"), platform::foundation::AnalyticsValue("tagged Show"));
}

}  // namespace

}  // namespace otvtest
