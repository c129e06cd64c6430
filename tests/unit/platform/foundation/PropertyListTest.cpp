#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/FileReading.h"

namespace otvtest {

namespace {

using platform::foundation::parsePropertyList;
using platform::foundation::PropertyListArray;
using platform::foundation::PropertyListData;
using platform::foundation::PropertyListDate;
using platform::foundation::PropertyListDictionary;
using platform::foundation::PropertyListValue;

const std::string kFixtures = std::string(OTV_TEST_FIXTURES_DIR) + "/settings/";

std::string xml(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)" +
         body + "</plist>\n";
}

TEST(PropertyList, XmlBinaryAndByteOrderMarkedFilesGiveTheSameDictionary) {
  const PropertyListDictionary expected = {
      {"API_Host_Environment", "API_STAGE"},
      {"API_PROD", "https://api.example.com/v1"},
      {"API_STAGE", "https://stage.example.com/api/v1"},
      {"ASSET_PROD", "https://assets.example.com"},
      {"Host_Environment", "ASSET_PROD"},
      {"Retries", std::int64_t{3}},
  };
  for (const char* form : {"xml", "binary", "bom"}) {
    const auto bytes = platform::foundation::readWholeFile(kFixtures + form + "/OrvaneTVSDKNetwork.plist");
    ASSERT_TRUE(bytes) << form;
    const auto value = parsePropertyList(*bytes);
    ASSERT_TRUE(value) << form;
    EXPECT_EQ(*value, PropertyListValue(expected)) << form;
  }
}

TEST(PropertyList, EveryValueKindIsRead) {
  const auto value = parsePropertyList(xml(R"(<dict>
    <key>text</key><string>a &amp; b</string>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>int</key><integer>-12</integer>
    <key>real</key><real>2.5</real>
    <key>date</key><date>2001-01-02T00:00:00Z</date>
    <key>data</key><data>AQL/</data>
    <key>list</key><array><string>x</string><integer>1</integer></array>
    <key>nested</key><dict><key>inner</key><string>deep</string></dict>
    <key>empty</key><string></string>
  </dict>)"));
  ASSERT_TRUE(value);
  const PropertyListDictionary expected = {
      {"text", "a & b"},
      {"yes", true},
      {"no", false},
      {"int", std::int64_t{-12}},
      {"real", 2.5},
      {"date", PropertyListDate{86400}},
      {"data", PropertyListData{"\x01\x02\xff"}},
      {"list", PropertyListArray{"x", std::int64_t{1}}},
      {"nested", PropertyListDictionary{{"inner", "deep"}}},
      {"empty", ""},
  };
  EXPECT_EQ(*value, PropertyListValue(expected));
}

TEST(PropertyList, TopLevelValuesOtherThanDictionariesAreStillValues) {
  const auto array = parsePropertyList(xml("<array><string>a</string></array>"));
  ASSERT_TRUE(array);
  EXPECT_NE(array->get<PropertyListArray>(), nullptr);
  EXPECT_EQ(parsePropertyList(xml("<string>alone</string>")), PropertyListValue("alone"));
}

TEST(PropertyList, BytesThatAreNoPropertyListGiveAnErrorNotACrash) {
  const std::vector<std::string> broken = {
      "",
      "\xEF\xBB\xBF",
      "API_Host_Environment = API_PROD\n",
      xml("<dict><key>a</key>"),
      xml("<dict><key>a</key><string>x</string>"),
      "bplist00",
      std::string("bplist00\xd1\x01\x02", 11),
      "{\"json\": true}",
      "\xEF\xBB\xBF\xEF\xBB\xBF" + xml("<dict/>"),
  };
  for (const auto& bytes : broken) {
    std::string error;
    EXPECT_EQ(parsePropertyList(bytes, &error), std::nullopt) << bytes;
    EXPECT_FALSE(error.empty()) << bytes;
  }
}

// A binary list of the given objects (each a marker and its bytes), the first one at the top, with
// one-byte offsets and references.
std::string binaryList(const std::vector<std::string>& objects) {
  std::string bytes = "bplist00";
  std::string offsets;
  for (const auto& object : objects) {
    offsets += static_cast<char>(bytes.size());
    bytes += object;
  }
  const auto tableAt = static_cast<char>(bytes.size());
  bytes += offsets;
  bytes += std::string(6, '\0') + "\x01\x01";
  bytes += std::string(7, '\0') + static_cast<char>(objects.size());
  bytes += std::string(8, '\0');
  bytes += std::string(7, '\0') + tableAt;
  return bytes;
}

// A binary list whose dictionary key holds a NUL byte once stopped the process inside libplist.
TEST(PropertyList, BinaryKeysHoldingANulCharacterAreRefused) {
  const auto found = platform::foundation::readWholeFile(std::string(OTV_TEST_FIXTURES_DIR) +
                                                         "/../fuzz/corpus/property_list/crash-key-with-nul");
  ASSERT_TRUE(found);
  const std::string dictionary("\xd1\x01\x02", 3);
  const std::string one("\x10\x01", 2);
  const std::vector<std::string> refused = {
      *found,
      binaryList({dictionary, std::string("\x53" "a\0b", 4), one}),
      binaryList({dictionary, std::string("\x62\0a\0\0", 5), one}),
      binaryList({dictionary, std::string("\x5f\x10\x03" "a\0b", 6), one}),
  };
  for (const auto& bytes : refused) {
    std::string error;
    EXPECT_EQ(parsePropertyList(bytes, &error), std::nullopt);
    EXPECT_EQ(error, "property list has a dictionary key holding a NUL character");
  }
  // Only keys are checked: a value holding a NUL character is still read, and other keys pass.
  EXPECT_TRUE(parsePropertyList(binaryList({dictionary, "\x51k", std::string("\x53" "a\0b", 4)})));
  EXPECT_EQ(parsePropertyList(binaryList({dictionary, std::string("\x62\0k\0!", 5), one})),
            PropertyListValue(PropertyListDictionary{{"k!", std::int64_t{1}}}));
}

}  // namespace

}  // namespace otvtest
