#include "Services/API/Entities/OTVLanguage.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
constexpr platform::foundation::EnumCase<OTVLanguage> kLanguages[] = {{OTVLanguage::en, "en", "en"}};
}  // namespace

std::string_view rawValue(OTVLanguage language) { return platform::foundation::rawValueOfCase(kLanguages, language); }
std::optional<OTVLanguage> fromRawValue(std::string_view text, std::type_identity<OTVLanguage>) {
  return platform::foundation::caseWithRawValue(kLanguages, text);
}
std::string_view caseName(OTVLanguage language) { return platform::foundation::nameOfCase(kLanguages, language); }

const std::array<OTVLanguage, 1>& OTVLanguageAllLanguages() {
  static constexpr std::array<OTVLanguage, 1> kAll = {OTVLanguage::en};
  return kAll;
}

}  // namespace otv
