#include "Services/API/Entities/OTVChannelConfigurationMUX.h"

namespace otv {

OTVChannelConfigurationMUX::OTVChannelConfigurationMUX(const platform::foundation::JsonObject& json) {
  json.read("property_key", propertyKey);
  json.read("page_type", pageType);
  json.read("experiment_name", experimentName);
  json.read("sub_property_id", subPropertyId);
  json.read("video_id", videoId);
  json.read("video_title", videoTitle);
  json.read("video_series", videoSeries);
  json.read("video_producer", videoProducer);
  json.read("video_content_type", videoContentType);
  json.read("video_language_code", videoLanguageCode);
  json.read("video_variant_name", videoVariantName);
  json.read("video_duration", videoDuration);
  json.read("video_stream_type", videoStreamType);
  json.read("video_encoding_variant", videoEncodingVariant);
  json.read("video_cdn", videoCDN);
}

}  // namespace otv
