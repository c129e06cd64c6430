#pragma once

namespace platform::web {

/// A navigation decision: let the web view load the request, or drop it.
enum class NavigationPolicy { allow, cancel };

}  // namespace platform::web
