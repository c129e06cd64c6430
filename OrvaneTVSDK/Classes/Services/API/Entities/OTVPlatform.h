#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/AnalyticsValue.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVPlatformType.h"

namespace otv {

/// The platform a stream lives on. A shared reference: holders keep a std::shared_ptr to one
/// object. Decoding and every accessor are virtual, so a derived platform can refine them.
class OTVPlatform {
 public:
  /// The all-default platform: every text absent.
  OTVPlatform() = default;
  /// The all-default platform, then `mapping(json)`; never fails.
  explicit OTVPlatform(const platform::foundation::JsonObject& json);
  virtual ~OTVPlatform() = default;

  virtual const std::optional<std::string>& id() const { return id_; }  // "id" (not "_id")
  virtual void setId(std::optional<std::string> value) { id_ = std::move(value); }
  virtual const std::optional<std::string>& name() const { return name_; }
  virtual void setName(std::optional<std::string> value) { name_ = std::move(value); }
  virtual const std::optional<std::string>& type() const { return type_; }
  virtual void setType(std::optional<std::string> value) { type_ = std::move(value); }
  virtual const std::optional<std::string>& icon() const { return icon_; }
  virtual void setIcon(std::optional<std::string> value) { icon_ = std::move(value); }

  /// The key-table step: reads "id", "name", "type" and "icon" through the setters.
  virtual void mapping(const platform::foundation::JsonObject& json);
  /// The case whose raw value equals `type()` exactly; `unknown` when absent or unmatched.
  virtual OTVPlatformType getPlatformType() const;
  /// "id", "name", "type", "icon": each text or "".
  virtual platform::foundation::AnalyticsDictionary serialize() const;

  /// By value, through the accessors.
  friend bool operator==(const OTVPlatform& a, const OTVPlatform& b);

 private:
  std::optional<std::string> id_;
  std::optional<std::string> name_;
  std::optional<std::string> type_;
  std::optional<std::string> icon_;
};

}  // namespace otv
