#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVEventType.h"
#include "Services/API/Entities/OTVUser.h"

namespace otv {

/// One event on a stream's timeline. The four integers stay absent when their keys are missing
/// (0 is a value of its own). A value record.
struct OTVEvent {
  std::optional<std::string> id;           // "_id"
  std::optional<std::int64_t> startFrame;  // "start_frame"
  std::optional<std::int64_t> endFrame;    // "end_frame"
  std::optional<std::string> overlayId;
  std::optional<OTVEventType> eventType;
  std::optional<std::string> channelID;  // "channel"
  std::optional<std::string> streamID;   // "stream"
  std::optional<std::string> action;
  std::optional<std::int64_t> startSecond;  // "start_second"
  std::optional<std::int64_t> endSecond;    // "end_second"
  std::optional<OTVUser> user;

  OTVEvent() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVEvent(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVEvent&, const OTVEvent&) = default;
};

}  // namespace otv
