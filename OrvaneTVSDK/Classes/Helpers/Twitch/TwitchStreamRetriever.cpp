#include "Helpers/Twitch/TwitchStreamRetriever.h"

#include <string_view>

#include "Common/Constants.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/RecordDecoding.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/Random.h"

namespace otv {

namespace {

using platform::foundation::Url;
using platform::runtime::Error;
using platform::runtime::Promise;

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// Values that travel inside the addresses keep only the unreserved characters, so none of them
// can end a path segment or a query value.
std::string encoded(std::string_view value) { return platform::foundation::percentEncodePathSegment(value); }

}  // namespace

TwitchStreamRetriever::TwitchStreamRetriever(std::string clientId)
    : retrieveTokenApi_(Constants::Twitch::apiHost() + "/api/channels/{channelName}/access_token?client_id={clientId}"),
      retrievePlaylistApi_(Constants::Twitch::playlistHost() +
                           "/api/channel/hls/{channelName}.m3u8?player=twitchweb&token={token}&sig={sig}"
                           "&allow_audio_only=true&allow_source=true&type=any&p={random}"),
      clientId_(std::move(clientId)) {}

Promise<Url> TwitchStreamRetriever::getStreamUrl(const std::string& channelName) {
  auto [promise, resolver] = Promise<Url>::pending();
  auto self = shared_from_this();
  fetchToken(channelName)
      .then([self, resolver = resolver, channelName](const TwitchToken& token) {
        if (!token.token || !token.sig) {
          resolver.reject(toError(TwitchErrors::TokenNotExists));
          return;
        }
        const auto url = Url::parse(self->getM3U8Address(channelName, *token.token, *token.sig));
        if (!url || !url->isAbsolute()) {
          resolver.reject(toError(TwitchErrors::StreamUrlNotExists));
          return;
        }
        resolver.fulfil(*url);
      })
      .catch_([resolver = resolver](const Error& error) {
        platform::runtime::Log::line(error.description());
        resolver.reject(error);
      });
  return promise;
}

Promise<TwitchToken> TwitchStreamRetriever::fetchToken(const std::string& channelName) {
  auto [promise, resolver] = Promise<TwitchToken>::pending();
  // The HTTP client would drop a "." or ".." segment together with the one before it, and the
  // request would reach another resource.
  if (platform::foundation::isDotSegment(encoded(channelName))) {
    resolver.reject(toError(TwitchErrors::TokenNotExists));
    return promise;
  }
  platform::net::HttpRequest request;
  request.url = getTokenAddress(channelName, clientId_);
  request.acceptedStatusCodes = {200};
  request.maxBodyBytes = kMaxTokenBodyBytes;
  platform::net::HttpClient::shared()->send(std::move(request), [resolver = resolver](const platform::net::HttpResult& result) {
    if (auto token = platform::net::decodeRecord<TwitchToken>(result)) {
      resolver.fulfil(*token);
    } else {
      resolver.reject(toError(TwitchErrors::TokenNotExists));
    }
  });
  return promise;
}

std::int64_t TwitchStreamRetriever::randomNumber(std::int64_t min, std::int64_t max) {
  return static_cast<std::uint32_t>(
      static_cast<std::uint32_t>(min) + platform::runtime::Random::uniform(static_cast<std::uint32_t>(max)));
}

std::string TwitchStreamRetriever::getTokenAddress(const std::string& channelName, const std::string& clientId) {
  std::string address = retrieveTokenApi_;
  replaceAll(address, "{channelName}", encoded(channelName));
  replaceAll(address, "{clientId}", encoded(clientId));
  return address;
}

std::string TwitchStreamRetriever::getM3U8Address(const std::string& channelName, const std::string& token,
                                                  const std::string& sig) {
  std::string address = retrievePlaylistApi_;
  replaceAll(address, "{channelName}", encoded(channelName));
  replaceAll(address, "{sig}", encoded(sig));
  replaceAll(address, "{random}", std::to_string(randomNumber(1, 100000000)));
  replaceAll(address, "{token}", encoded(token));
  return address;
}

}  // namespace otv
