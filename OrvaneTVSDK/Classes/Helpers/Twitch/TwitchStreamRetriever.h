#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Helpers/Twitch/TwitchErrors.h"
#include "Helpers/Twitch/TwitchToken.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Promise.h"

namespace otv {

/// Turns a Twitch channel name into the address of the channel's HLS playlist: it asks the
/// token service for an access token and its signature, then fills the playlist address with
/// the channel, the token, the signature and a random number.
///
/// The two service base URLs come from the settings (Constants::Twitch::apiHost and
/// playlistHost, https unless a setting says otherwise), read when the retriever is made. The
/// channel name goes into each address as one percent-encoded path segment, and the client id,
/// token and signature as query values with every character but the unreserved ones encoded, so
/// no value can add or change a query item.
///
/// A channel name that would be a "." or ".." path segment (also percent-encoded) sends nothing:
/// the exchange fails as for a token address the HTTP client cannot form.
///
/// Made with std::make_shared: a pending exchange keeps its retriever alive until it settles.
/// There is no cancellation; the token request ends within the HTTP client's default deadline
/// (30 s), also while its answer trickles in, and takes a body of at most `kMaxTokenBodyBytes`.
/// Main thread only; promise steps and the HTTP completion run on the main run loop.
class TwitchStreamRetriever : public std::enable_shared_from_this<TwitchStreamRetriever> {
 public:
  /// 64 KiB: the token service answers with a token and its signature, a few KB at most.
  static constexpr std::size_t kMaxTokenBodyBytes = 64 * 1024;

  /// Stores the two address templates and the client id.
  explicit TwitchStreamRetriever(std::string clientId);
  virtual ~TwitchStreamRetriever() = default;

  const std::string& clientId() const { return clientId_; }
  void setClientId(std::string clientId) { clientId_ = std::move(clientId); }

  /// The whole exchange. Fulfilled with the playlist URL; rejected with TokenNotExists when the
  /// token request fails (its description is logged as one console line) or its answer lacks the
  /// token or the signature, and with StreamUrlNotExists when the filled address is no URL.
  /// Settles exactly once.
  virtual platform::runtime::Promise<platform::foundation::Url> getStreamUrl(const std::string& channelName);
  /// The token request alone: a GET of the token address accepting status 200 only, its body
  /// decoded as a TwitchToken. Rejected with TokenNotExists when nothing was sent (a dot-segment
  /// name), no response arrived in time, the status was not 200, or the body is too long or not
  /// a JSON object.
  virtual platform::runtime::Promise<TwitchToken> fetchToken(const std::string& channelName);
  /// A random number from `min` up to `min` + `max` - 1 (from the process's random source).
  virtual std::int64_t randomNumber(std::int64_t min, std::int64_t max);
  /// The token template filled with the encoded channel name and client id.
  virtual std::string getTokenAddress(const std::string& channelName, const std::string& clientId);
  /// The playlist template filled with the encoded channel name, signature and token and one new
  /// random number from 1 to 100000000.
  virtual std::string getM3U8Address(const std::string& channelName, const std::string& token, const std::string& sig);

 private:
  /// The token request's template, placeholders "{channelName}" and "{clientId}".
  const std::string retrieveTokenApi_;
  /// The playlist address template, placeholders "{channelName}", "{token}", "{sig}", "{random}".
  const std::string retrievePlaylistApi_;
  std::string clientId_;
};

}  // namespace otv
