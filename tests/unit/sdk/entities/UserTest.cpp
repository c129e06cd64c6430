/*
 * Unit tests for OTVUser decoding and serialization. Several fields are read from JSON keys whose
 * names differ from the field names. Roles are taken only from an array, keeping elements that
 * match a raw value exactly. serialize() writes nine entries and leaves roles out.
 */
#include "Services/API/Entities/OTVUser.h"

#include <gtest/gtest.h>

#include "Platform/Foundation/AnalyticsValue.h"
#include "support/Json.h"

namespace otvtest {

namespace {

using otv::OTVUser;
using Role = OTVUser::OTVUserRole;

// The identifier comes from _id and the image link from profileImageURL. The id, profileImageLink
// and extra keys are ignored, which the final equality with a user decoded without them confirms.
TEST(OTVUser, DecodesEveryKeyUnderItsJsonNameAndWritesItUnderTheFieldName) {
  const OTVUser user(jsonObject(R"({"_id": "u1", "displayName": "Dee", "profileImageURL": "https://img/p.png",
      "roles": ["admin", "user"], "lastName": "Lee", "firstName": "Dana", "twofactor": true, "disabled": false,
      "validated": true, "email": "d@example.com", "id": "ignored", "profileImageLink": "ignored", "extra": 1})"));
  EXPECT_EQ(user.id, "u1");
  EXPECT_EQ(user.displayName, "Dee");
  EXPECT_EQ(user.profileImageLink, "https://img/p.png");
  EXPECT_EQ(user.roles, (std::vector<Role>{Role::Admin, Role::User}));
  EXPECT_EQ(user.lastName, "Lee");
  EXPECT_EQ(user.firstName, "Dana");
  EXPECT_TRUE(user.twofactor);
  EXPECT_FALSE(user.disabled);
  EXPECT_TRUE(user.validated);
  EXPECT_EQ(user.email, "d@example.com");

  const platform::foundation::AnalyticsDictionary expected = {
      {"id", "u1"},        {"displayName", "Dee"}, {"profileImageLink", "https://img/p.png"},
      {"lastName", "Lee"}, {"firstName", "Dana"},  {"twofactor", true},
      {"disabled", false}, {"validated", true},    {"email", "d@example.com"},
  };
  EXPECT_EQ(user.serialize(), expected);
  EXPECT_EQ(user, OTVUser(jsonObject(R"({"_id": "u1", "displayName": "Dee", "profileImageURL": "https://img/p.png",
      "roles": ["admin", "user"], "lastName": "Lee", "firstName": "Dana", "twofactor": true,
      "validated": true, "email": "d@example.com"})")));
}

// With nothing decoded, text fields serialize as empty strings and flags as false, while roles
// stay absent rather than empty.
TEST(OTVUser, EmptyObjectGivesTheDefaultUserWithAllNineEntries) {
  const OTVUser user(jsonObject("{}"));
  EXPECT_EQ(user, OTVUser());
  EXPECT_FALSE(user.roles.has_value());
  const platform::foundation::AnalyticsDictionary expected = {
      {"id", ""},           {"displayName", ""}, {"profileImageLink", ""}, {"lastName", ""}, {"firstName", ""},
      {"twofactor", false}, {"disabled", false}, {"validated", false},     {"email", ""},
  };
  EXPECT_EQ(user.serialize(), expected);
}

// Role texts must match exactly; unmatched texts and non-text elements are dropped, but the list
// is kept. A roles value that is not an array leaves roles absent. The serialized dictionary is
// the same in every case because roles are not written.
TEST(OTVUser, RolesMatchExactlyAndDoNotReachTheDictionary) {
  struct Case {
    std::string roles;
    std::optional<std::vector<Role>> expected;
  };
  const std::vector<Case> cases = {
      {"[]", std::vector<Role>{}},
      {R"(["user"])", std::vector<Role>{Role::User}},
      {R"(["Admin", "admin ", "admin", "root", 3])", std::vector<Role>{Role::Admin}},
      {R"("admin")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const OTVUser user(jsonObject(R"({"_id": "u", "roles": )" + c.roles + "}"));
    EXPECT_EQ(user.roles, c.expected) << c.roles;
    EXPECT_EQ(user.serialize(), OTVUser(jsonObject(R"({"_id": "u"})")).serialize()) << c.roles;
  }
  EXPECT_EQ(otv::rawValue(Role::User), "user");
  EXPECT_EQ(otv::rawValue(Role::Admin), "admin");
  EXPECT_EQ(platform::foundation::fromRawValue<Role>("admin"), Role::Admin);
  EXPECT_EQ(platform::foundation::fromRawValue<Role>("Admin"), std::nullopt);
  // Role::Admin hashes the same as the integer 1, so the hash depends on the enumerator's
  // position.
  EXPECT_EQ(std::hash<Role>{}(Role::Admin), std::hash<std::int64_t>{}(1));
}

}  // namespace

}  // namespace otvtest
