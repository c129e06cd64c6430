#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/UI/Geometry.h"
#include "Services/API/Entities/OTVOverlay.h"

namespace otvtest {

/// The properties of one hotspot, as a record would carry them.
struct HotspotProperties {
  std::optional<std::string> enter = std::nullopt;
  std::optional<std::string> exit = std::nullopt;
  std::optional<std::string> click = std::nullopt;
  std::optional<std::string> href = std::nullopt;
  std::int64_t opacity = 100;
};

/// One hotspot: where it sits and how big it is (percent of the overlay frame), its properties
/// when it has any, and the one image it shows when given.
struct HotspotSpec {
  platform::ui::Point position = {};
  platform::ui::Size size = {};
  std::optional<HotspotProperties> properties = HotspotProperties{};
  std::optional<std::string> imageUrl = std::nullopt;
};

/// An overlay record's schedule, in seconds of the overlay timeline.
struct Schedule {
  bool goLiveAt = false;
  double start = 0;
  bool stayLiveFor = false;
  double duration = 0;
  bool goLiveEvery = false;
  double goLiveEveryValue = 0;
};

/// A test overlay with one hotspot: by default an enabled, live Image overlay on no schedule.
struct OverlaySpec {
  std::optional<std::string> id = std::nullopt;
  std::optional<std::string> name = std::nullopt;
  std::optional<std::string> type = "Image";
  bool enabled = true;
  bool live = true;
  Schedule schedule = {};
  HotspotSpec hotspot = {};
};

/// `overlay` with `schedule`.
inline otv::OTVOverlay scheduled(otv::OTVOverlay overlay, const Schedule& schedule) {
  overlay.goLiveAt = schedule.goLiveAt;
  overlay.start = schedule.start;
  overlay.stayLiveFor = schedule.stayLiveFor;
  overlay.duration = schedule.duration;
  overlay.goLiveEvery = schedule.goLiveEvery;
  overlay.goLiveEveryValue = schedule.goLiveEveryValue;
  return overlay;
}

/// The hotspot record `spec` describes.
inline otv::OTVOverlayDataHotspot hotspotRecord(const HotspotSpec& spec) {
  otv::OTVOverlayDataHotspot spot;
  spot.position = spec.position;
  spot.size = spec.size;
  if (spec.properties) {
    otv::OTVOverlayDataHotspotProperties fields;
    fields.behaviourOnEnter = spec.properties->enter;
    fields.behaviourOnExit = spec.properties->exit;
    fields.behaviourOnClick = spec.properties->click;
    fields.href = spec.properties->href;
    fields.opacity = spec.properties->opacity;
    spot.properties = fields;
  }
  if (spec.imageUrl) {
    otv::OTVOverlayDataHotspotAssetImage image;
    image.url = *spec.imageUrl;
    otv::OTVOverlayDataHotspotAssets assets;
    assets.images = std::vector<otv::OTVOverlayDataHotspotAssetImage>{image};
    spot.assets = assets;
  }
  return spot;
}

/// The overlay record `spec` describes, as the engines get it.
inline otv::OTVOverlay overlayRecord(const OverlaySpec& spec) {
  otv::OTVOverlay overlay;
  overlay.id = spec.id;
  overlay.name = spec.name;
  overlay.type = spec.type;
  overlay.enabled = spec.enabled;
  overlay.streamON = spec.live;
  otv::OTVOverlayData data;
  data.hotspots = std::vector<otv::OTVOverlayDataHotspot>{hotspotRecord(spec.hotspot)};
  overlay.data = data;
  return scheduled(std::move(overlay), spec.schedule);
}

/// A whole number as a JSON integer, any other as a JSON double.
inline platform::foundation::Json jsonNumber(double value) {
  if (std::isfinite(value) && value == std::trunc(value)) return static_cast<std::int64_t>(value);
  return value;
}

/// The overlay `spec` describes as the broadcaster writes it into the database: the default
/// hotspot first; of the schedule only the parts that are on (the repeat interval as a text of
/// whole seconds).
inline platform::foundation::Json overlayJson(const OverlaySpec& spec) {
  const HotspotSpec& spot = spec.hotspot;
  platform::foundation::Json hotspot = {
      {"position", {{"left", jsonNumber(spot.position.x)}, {"top", jsonNumber(spot.position.y)}}},
      {"size", {{"width", jsonNumber(spot.size.width)}, {"height", jsonNumber(spot.size.height)}}},
  };
  if (spot.properties) {
    platform::foundation::Json properties = {{"opacity", spot.properties->opacity}};
    if (spot.properties->enter) properties["behaviourOnEnter"] = *spot.properties->enter;
    if (spot.properties->exit) properties["behaviourOnExit"] = *spot.properties->exit;
    if (spot.properties->click) properties["behaviourOnClick"] = *spot.properties->click;
    if (spot.properties->href) properties["href"] = *spot.properties->href;
    hotspot["properties"] = properties;
  }
  if (spot.imageUrl) hotspot["assets"] = {{"images", {{{"url", *spot.imageUrl}}}}};

  platform::foundation::Json overlay = {
      {"enabled", spec.enabled},
      {"live", spec.live},
      {"data", {{"hotspotIndex", 0}, {"hotspots", platform::foundation::Json::array({hotspot})}}},
  };
  if (spec.id) overlay["id"] = *spec.id;
  if (spec.name) overlay["name"] = *spec.name;
  if (spec.type) overlay["type"] = {{"name", *spec.type}};
  if (spec.schedule.goLiveAt) {
    overlay["goLiveAt"] = true;
    overlay["start"] = jsonNumber(spec.schedule.start);
  }
  if (spec.schedule.stayLiveFor) {
    overlay["stayLiveFor"] = true;
    overlay["duration"] = jsonNumber(spec.schedule.duration);
  }
  if (spec.schedule.goLiveEvery) {
    overlay["goLiveEvery"] = true;
    overlay["goLiveEveryValue"] = std::to_string(static_cast<std::int64_t>(spec.schedule.goLiveEveryValue));
  }
  return overlay;
}

}  // namespace otvtest
