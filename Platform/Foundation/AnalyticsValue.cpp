#include "Platform/Foundation/AnalyticsValue.h"

#include "Platform/Foundation/JsonAccess.h"

namespace platform::foundation {

nlohmann::json JsonAccess::fromAnalytics(const AnalyticsDictionary& dictionary) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : dictionary) {
    object[key] = std::visit(
        [](const auto& held) -> nlohmann::json {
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
  return JsonAccess::fromAnalytics(dictionary).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform::foundation
