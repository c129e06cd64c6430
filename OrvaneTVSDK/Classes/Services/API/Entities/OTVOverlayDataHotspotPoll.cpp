#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"

#include "Extensions/Color+Extensions.h"
#include "Extensions/String+Extensions.h"
#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {

using platform::foundation::JsonObject;

// A colour travels as hexadecimal text; a key that holds no text leaves the colour absent.
void readColor(const JsonObject& json, std::string_view key, std::optional<platform::ui::Color>& field) {
  std::optional<std::string> text;
  json.read(key, text);
  if (text) field = colorFromHex(*text);
}

// An image address is completed with the asset host right after its key is read.
void readImageAddress(const JsonObject& json, std::string_view key, std::optional<std::string>& field) {
  json.read(key, field);
  field = fixUrlAddress(field);
}

}  // namespace

OTVOverlayDataHotspotPoll::OTVOverlayDataHotspotPoll(const JsonObject& json) {
  json.read("state", state);
  json.read("timelimit.enable", timelimitEnable);
  json.read("timelimit.seconds", timelimitSeconds);
  json.read("primarySponsor.show", primarySponsorShow);
  json.read("primarySponsor.url", primarySponsorUrl);
  readImageAddress(json, "primarySponsor.image.url", primarySponsorImageUrl);
  json.read("secondarySponsor.show", secondarySponsorShow);
  json.read("secondarySponsor.url", secondarySponsorUrl);
  readImageAddress(json, "secondarySponsor.image.url", secondarySponsorImageUrl);
  readColor(json, "background.color", backgroundColor);
  json.read("background.gradient", backgroundGradientEnable);
  readColor(json, "bodyAndButton.color", bodyAndButtonColor);
  json.read("bodyAndButton.family", bodyAndButtonFamily);
  json.read("buttons.border.thickness", buttonsBorderThickness);
  readColor(json, "buttons.border.color", buttonsBorderColor);
  json.read("buttons.border.gradient", buttonsBorderGradientEnable);
  json.read("buttons.border.roundCorners", buttonsBorderRoundCornersEnable);
  readColor(json, "buttons.tint.color", buttonsTintColor);
  json.read("buttons.tint.opacity", buttonsTintOpacity);
  json.read("title.text", titleText);
  readColor(json, "title.color", titleColor);
  json.read("title.size", titleSize);
  json.read("title.family", titleFamily);
  json.read("title.gradient", titleGradientEnable);
  json.read("rightentry", rightentry);  // the right side is read first
  json.read("leftentry", leftentry);
}

OTVOverlayDataHotspotPollState OTVOverlayDataHotspotPoll::getState() const {
  if (!state) return OTVOverlayDataHotspotPollState::collapsed;
  return platform::foundation::fromRawValue<OTVOverlayDataHotspotPollState>(*state).value_or(
      OTVOverlayDataHotspotPollState::collapsed);
}

}  // namespace otv
