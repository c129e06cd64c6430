#include "Services/API/Entities/OTVUser.h"

#include "Services/API/Entities/RecordFields.h"

namespace otv {

OTVUser::OTVUser(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("displayName", displayName);
  json.read("profileImageURL", profileImageLink);
  json.read("roles", roles);
  json.read("lastName", lastName);
  json.read("firstName", firstName);
  json.read("twofactor", twofactor);
  json.read("disabled", disabled);
  json.read("validated", validated);
  json.read("email", email);
}

platform::foundation::AnalyticsDictionary OTVUser::serialize() const {
  return {
      {"id", analyticsText(id)},
      {"displayName", analyticsText(displayName)},
      {"profileImageLink", analyticsText(profileImageLink)},
      {"lastName", analyticsText(lastName)},
      {"firstName", analyticsText(firstName)},
      {"twofactor", twofactor},
      {"disabled", disabled},
      {"validated", validated},
      {"email", analyticsText(email)},
  };
}

}  // namespace otv
