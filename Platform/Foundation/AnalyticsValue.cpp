#include "Platform/Foundation/AnalyticsValue.h"

#include "Platform/Foundation/JsonAccess.h"

namespace platform::foundation {

platform::foundation::Json JsonAccess::fromAnalytics(const AnalyticsDictionary& dictionary) {
  platform::foundation::Json object = platform::foundation::Json::object();
  for (const auto& [key, value] : dictionary) {
    object[key] = std::visit(
        [](const auto& held) -> platform::foundation::Json {
          if constexpr (std::is_same_v<std::decay_t<decltype(held)>, AnalyticsDictionary>) {
            return fromAnalytics(held);
          } else {
            return held;
          }
        },
        value.storage());
  }
  return object;
}

std::string toJsonText(const AnalyticsDictionary& dictionary) {
  return JsonAccess::fromAnalytics(dictionary).dump(-1, ' ', false, platform::foundation::Json::error_handler_t::replace);
}

}  // namespace platform::foundation
