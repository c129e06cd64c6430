#include "Helpers/Twitch/TwitchToken.h"

namespace otv {

TwitchToken::TwitchToken(const platform::foundation::JsonObject& json) {
  json.read("token", token);
  json.read("sig", sig);
}

}  // namespace otv
