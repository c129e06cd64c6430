#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVPlatform.h"
#include "Services/API/Entities/OTVUser.h"

namespace otv {

/// A stream of a channel as the REST API delivers it. A shared reference: holders keep a
/// std::shared_ptr to one object, and every holder of a stream shares its platform object.
/// Decoding and every accessor are virtual, so a derived stream can refine them.
class OTVStream {
 public:
  /// The all-default stream: texts absent, flags false, no platform, no user.
  OTVStream() = default;
  /// The all-default stream, then `mapping(json)`; never fails.
  explicit OTVStream(const platform::foundation::JsonObject& json);
  virtual ~OTVStream() = default;

  virtual const std::optional<std::string>& id() const { return id_; }  // "_id"
  virtual void setId(std::optional<std::string> value) { id_ = std::move(value); }
  virtual const std::optional<std::string>& src() const { return src_; }
  virtual void setSrc(std::optional<std::string> value) { src_ = std::move(value); }
  virtual const std::optional<std::string>& name() const { return name_; }
  virtual void setName(std::optional<std::string> value) { name_ = std::move(value); }
  virtual const std::optional<std::string>& channelId() const { return channelId_; }  // "channel"
  virtual void setChannelId(std::optional<std::string> value) { channelId_ = std::move(value); }
  virtual const bool& live() const { return live_; }
  virtual void setLive(bool value) { live_ = value; }
  virtual const bool& vod() const { return vod_; }
  virtual void setVod(bool value) { vod_ = value; }
  virtual const bool& watch() const { return watch_; }
  virtual void setWatch(bool value) { watch_ = value; }
  virtual const bool& owned() const { return owned_; }  // "isCurrentUserOwner"
  virtual void setOwned(bool value) { owned_ = value; }
  virtual const std::shared_ptr<OTVPlatform>& platform() const { return platform_; }
  virtual void setPlatform(std::shared_ptr<OTVPlatform> value) { platform_ = std::move(value); }
  virtual const std::optional<OTVUser>& user() const { return user_; }
  virtual void setUser(std::optional<OTVUser> value) { user_ = std::move(value); }

  /// The key-table step, through the setters: "_id", "src", "name", "channel", "platform" (a new
  /// platform object), "live", "vod", "watch", "isCurrentUserOwner", "user".
  virtual void mapping(const platform::foundation::JsonObject& json);
  /// Ten entries under the field names; "" for an absent text, platform or user.
  virtual platform::foundation::AnalyticsDictionary serialize() const;

  /// By value, through the accessors: every field, the platform by value too.
  friend bool operator==(const OTVStream& a, const OTVStream& b);

 private:
  std::optional<std::string> id_;
  std::optional<std::string> src_;
  std::optional<std::string> name_;
  std::optional<std::string> channelId_;
  bool live_ = false;
  bool vod_ = false;
  bool watch_ = false;
  bool owned_ = false;
  std::shared_ptr<OTVPlatform> platform_;
  std::optional<OTVUser> user_;
};

}  // namespace otv
