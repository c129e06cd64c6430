#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/HeldOptional.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVOverlayData.h"
#include "Services/API/Entities/OTVOverlayType.h"
#include "Services/API/Entities/OTVPoll.h"
#include "Services/API/Entities/OTVUser.h"

namespace otv {

/// One overlay as the broadcaster drives it: switched on and on air, its schedule in seconds of
/// the overlay timeline, its kind, what it shows and, for a poll, the REST poll behind it.
/// Comes from the realtime database and from a channel's overlay lists. A value record.
struct OTVOverlay {
  std::optional<std::string> id;  // "id" (not "_id"): the key the overlay engine keeps it by
  std::optional<std::string> name;
  bool enabled = false;
  bool streamON = false;  // "live"
  bool goLiveEvery = false;
  double goLiveEveryValue = 0;  // "goLiveEveryValue": a time text turned into whole seconds
  bool goLiveAt = false;
  double start = 0;
  bool stayLiveFor = false;
  double duration = 0;
  std::optional<OTVUser> user;
  std::optional<std::string> type;  // "type.name": the raw value of an OTVOverlayType
  std::optional<OTVOverlayData> data;
  platform::foundation::HeldOptional<OTVPoll> poll;  // on the heap: most overlays carry none

  OTVOverlay() = default;
  /// Decodes from one JSON object; never fails.
  explicit OTVOverlay(const platform::foundation::JsonObject& json);

  /// The kind `type` names exactly; `unknown` when it is absent or names none.
  OTVOverlayType getOverlayType() const;

  /// Twelve entries: "id", "name", "enabled", "streamON", "goLiveEvery", "goLiveEveryValue",
  /// "goLiveAt", "start", "stayLiveFor", "duration", "type" (the text as it arrived) and "user";
  /// "" for an absent text or user. Data and poll are not written.
  platform::foundation::AnalyticsDictionary serialize() const;

  friend bool operator==(const OTVOverlay&, const OTVOverlay&) = default;

 private:
  /// Seconds of "h:m:s", "m:s" or "s": parts from the last count seconds, minutes, then hours
  /// (every part before the minutes counts hours). A part that is not an optional sign and decimal
  /// digits is skipped. Arithmetic beyond the 64-bit range saturates at its limit.
  static std::int64_t getSecondsCount(const std::optional<std::string>& timeString);
};

}  // namespace otv
