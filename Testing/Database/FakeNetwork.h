#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Database/Transport.h"

namespace platform::database {

/// The far end of one fake transport, driven by a test. Calls reach the client at once (the
/// test stands in for the main loop).
class FakeSocket : public std::enable_shared_from_this<FakeSocket> {
 public:
  explicit FakeSocket(std::string url, Transport::Handlers handlers)
      : url_(std::move(url)), handlers_(std::move(handlers)) {}

  /// The URL the client asked for.
  const std::string& url() const { return url_; }
  /// Every message the client sent, in order.
  const std::vector<std::string>& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }
  /// Whether the client closed (or dropped) this socket.
  bool closedByClient() const { return closedByClient_; }
  /// Whether the socket can still reach the client.
  bool isLive() const { return !closedByClient_ && !ended_; }

  /// Opens the socket towards the client.
  void accept();
  /// Delivers one text message to the client; one longer than the transport's limit ends the
  /// socket instead, with the transport's console line, as a real transport does. While the client
  /// paused its reading the message is held, as the system's buffers would, and goes on a turn
  /// of the loop after the client reads again.
  void deliver(const std::string& text);
  /// Whether the client is taking what the socket delivers.
  bool isReading() const { return reading_; }
  /// How many messages are held while the client does not read.
  std::size_t heldMessages() const { return held_.size(); }
  /// Ends the socket from the server's side (also a failed connect when never accepted).
  void end();

  /// Runs `hook` for every message the client sends and once when the client closes (an
  /// in-memory server listens here).
  void setHooks(std::function<void(const std::string&)> sentHook, std::function<void()> closedHook) {
    sentHook_ = std::move(sentHook);
    closedHook_ = std::move(closedHook);
  }

  // Called by the client's transport.
  void clientSent(const std::string& text);
  void clientClosed();
  void clientSetReading(bool reading);

 private:
  std::string url_;
  Transport::Handlers handlers_;
  std::vector<std::string> sent_;
  std::deque<std::string> held_;
  bool reading_ = true;
  bool releasePosted_ = false;
  std::function<void(const std::string&)> sentHook_;
  std::function<void()> closedHook_;
  bool closedByClient_ = false;
  bool ended_ = false;
};

/// Hands out fake transports and keeps their far ends, in the order the client opened them.
class FakeNetwork {
 public:
  /// A factory for the client; the network must outlive every transport it makes.
  TransportFactory factory();
  /// Runs `hook` with every new socket, right after the client asked for it.
  void onNewSocket(std::function<void(const std::shared_ptr<FakeSocket>&)> hook) { newSocketHook_ = std::move(hook); }

  const std::vector<std::shared_ptr<FakeSocket>>& sockets() const { return sockets_; }
  /// The most recent socket (null before the first).
  std::shared_ptr<FakeSocket> latest() const { return sockets_.empty() ? nullptr : sockets_.back(); }

 private:
  std::vector<std::shared_ptr<FakeSocket>> sockets_;
  std::function<void(const std::shared_ptr<FakeSocket>&)> newSocketHook_;
};

}  // namespace platform::database
