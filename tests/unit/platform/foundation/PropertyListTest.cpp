#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace otvtest
