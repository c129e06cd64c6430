#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Common/RawRepresentable.h"
#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// A person of the broadcaster platform, as channels, streams, overlays, assets and events carry
/// it under their "user" key. A value record.
struct OTVUser {
  enum class OTVUserRole { User, Admin };

  std::optional<std::string> id;                  // "_id"
  std::optional<std::string> displayName;         // "displayName"
  std::optional<std::string> profileImageLink;    // "profileImageURL"
  std::optional<std::vector<OTVUserRole>> roles;  // "roles": unknown texts are left out
  std::optional<std::string> lastName;
  std::optional<std::string> firstName;
  bool twofactor = false;
  bool disabled = false;
  bool validated = false;
  std::optional<std::string> email;

  OTVUser() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default user).
  explicit OTVUser(const platform::foundation::JsonObject& json);

  /// The analytics dictionary: nine entries under the field names, "" for absent texts; the
  /// roles are not written.
  platform::foundation::AnalyticsDictionary serialize() const;

  friend bool operator==(const OTVUser&, const OTVUser&) = default;
};

/// Raw values "user", "admin".
constexpr std::array<EnumCase<OTVUser::OTVUserRole>, 2> enumCases(OTVUser::OTVUserRole) {
  return {{
      {OTVUser::OTVUserRole::User, "user", "User"},
      {OTVUser::OTVUserRole::Admin, "admin", "Admin"},
  }};
}

}  // namespace otv
