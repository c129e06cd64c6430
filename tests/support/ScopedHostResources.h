#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Common/Constants.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Runtime/OnceValue.h"
#include "Platform/Runtime/Service.h"

namespace otvtest {

/// Points the host app's resources at `folder` and starts the settings loaded once (the Twitch
/// client id, the realtime database options) afresh for the guard's lifetime, then puts back what
/// was there before, so a test's settings never reach the next test.
class ScopedHostResources {
 public:
  explicit ScopedHostResources(const std::filesystem::path& folder)
      : folder_(platform::foundation::ResourceBundle::hostService(),
                std::make_shared<const platform::foundation::ResourceBundle>(folder)) {}

 private:
  platform::runtime::ScopedService<const platform::foundation::ResourceBundle> folder_;
  platform::runtime::ScopedOnceValue<std::string> twitchClientId_{otv::Constants::Twitch::streamAppIdValue()};
  platform::runtime::ScopedOnceValue<otv::SettingsHelper::Dictionary> firebaseOptions_{
      otv::Constants::Firebase::propertiesValue()};
};

}  // namespace otvtest
