#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// Mux analytics metadata of a channel configuration, all texts (`videoDuration` too).
/// A value record.
struct OTVChannelConfigurationMUX {
  std::optional<std::string> propertyKey;           // "property_key"
  std::optional<std::string> pageType;              // "page_type"
  std::optional<std::string> experimentName;        // "experiment_name"
  std::optional<std::string> subPropertyId;         // "sub_property_id"
  std::optional<std::string> videoId;               // "video_id"
  std::optional<std::string> videoTitle;            // "video_title"
  std::optional<std::string> videoSeries;           // "video_series"
  std::optional<std::string> videoProducer;         // "video_producer"
  std::optional<std::string> videoContentType;      // "video_content_type"
  std::optional<std::string> videoLanguageCode;     // "video_language_code"
  std::optional<std::string> videoVariantName;      // "video_variant_name"
  std::optional<std::string> videoDuration;         // "video_duration"
  std::optional<std::string> videoStreamType;       // "video_stream_type"
  std::optional<std::string> videoEncodingVariant;  // "video_encoding_variant"
  std::optional<std::string> videoCDN;              // "video_cdn"

  OTVChannelConfigurationMUX() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVChannelConfigurationMUX(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVChannelConfigurationMUX&, const OTVChannelConfigurationMUX&) = default;
};

}  // namespace otv
