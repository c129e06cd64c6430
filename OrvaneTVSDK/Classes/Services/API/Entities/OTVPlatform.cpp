#include "Services/API/Entities/OTVPlatform.h"

#include "Services/API/Entities/RecordFields.h"

namespace otv {

OTVPlatform::OTVPlatform(const platform::foundation::JsonObject& json) { OTVPlatform::mapping(json); }

void OTVPlatform::mapping(const platform::foundation::JsonObject& json) {
  readThrough(json, "id", *this, &OTVPlatform::id, &OTVPlatform::setId);
  readThrough(json, "name", *this, &OTVPlatform::name, &OTVPlatform::setName);
  readThrough(json, "type", *this, &OTVPlatform::type, &OTVPlatform::setType);
  readThrough(json, "icon", *this, &OTVPlatform::icon, &OTVPlatform::setIcon);
}

OTVPlatformType OTVPlatform::getPlatformType() const {
  const auto& text = type();
  if (!text) return OTVPlatformType::unknown;
  for (const auto candidate : OTVPlatformTypeAllTypes()) {
    if (rawValue(candidate) == *text) return candidate;
  }
  return OTVPlatformType::unknown;
}

platform::foundation::AnalyticsDictionary OTVPlatform::serialize() const {
  return {
      {"id", analyticsText(id())},
      {"name", analyticsText(name())},
      {"type", analyticsText(type())},
      {"icon", analyticsText(icon())},
  };
}

bool operator==(const OTVPlatform& a, const OTVPlatform& b) {
  return a.id() == b.id() && a.name() == b.name() && a.type() == b.type() && a.icon() == b.icon();
}

}  // namespace otv
