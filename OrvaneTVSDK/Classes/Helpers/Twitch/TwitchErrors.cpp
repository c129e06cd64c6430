#include "Helpers/Twitch/TwitchErrors.h"

namespace otv {

std::string caseName(TwitchErrors error) {
  return error == TwitchErrors::TokenNotExists ? "TokenNotExists" : "StreamUrlNotExists";
}

platform::runtime::Error toError(TwitchErrors error) {
  return platform::runtime::Error(error, "The operation couldn’t be completed. (TwitchErrors." + caseName(error) + ")");
}

}  // namespace otv
