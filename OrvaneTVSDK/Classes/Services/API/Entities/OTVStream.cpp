#include "Services/API/Entities/OTVStream.h"

#include "Platform/Foundation/SharedValueEquality.h"
#include "Services/API/Entities/RecordFields.h"

namespace otv {

OTVStream::OTVStream(const platform::foundation::JsonObject& json) { OTVStream::mapping(json); }

void OTVStream::mapping(const platform::foundation::JsonObject& json) {
  readThrough(json, "_id", *this, &OTVStream::id, &OTVStream::setId);
  readThrough(json, "src", *this, &OTVStream::src, &OTVStream::setSrc);
  readThrough(json, "name", *this, &OTVStream::name, &OTVStream::setName);
  readThrough(json, "channel", *this, &OTVStream::channelId, &OTVStream::setChannelId);
  readThrough(json, "platform", *this, &OTVStream::platform, &OTVStream::setPlatform);
  readThrough(json, "live", *this, &OTVStream::live, &OTVStream::setLive);
  readThrough(json, "vod", *this, &OTVStream::vod, &OTVStream::setVod);
  readThrough(json, "watch", *this, &OTVStream::watch, &OTVStream::setWatch);
  readThrough(json, "isCurrentUserOwner", *this, &OTVStream::owned, &OTVStream::setOwned);
  readThrough(json, "user", *this, &OTVStream::user, &OTVStream::setUser);
}

platform::foundation::AnalyticsDictionary OTVStream::serialize() const {
  return {
      {"id", analyticsText(id())},
      {"src", analyticsText(src())},
      {"name", analyticsText(name())},
      {"channelId", analyticsText(channelId())},
      {"live", live()},
      {"vod", vod()},
      {"watch", watch()},
      {"owned", owned()},
      {"platform", analyticsRecord(platform())},
      {"user", analyticsRecord(user())},
  };
}

bool operator==(const OTVStream& a, const OTVStream& b) {
  return a.id() == b.id() && a.src() == b.src() && a.name() == b.name() && a.channelId() == b.channelId() &&
         a.live() == b.live() && a.vod() == b.vod() && a.watch() == b.watch() && a.owned() == b.owned() &&
         platform::foundation::equalSharedValues(a.platform(), b.platform()) && a.user() == b.user();
}

}  // namespace otv
