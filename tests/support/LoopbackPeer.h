#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "support/PeerProcess.h"

namespace otvtest {

/// A Python peer from the top-level peers/ folder run on 127.0.0.1 for the life of this object. The
/// peer picks a free port and prints "LISTENING <port>" once it listens; it stops when its stdin
/// closes, and is killed if it does not.
class LoopbackPeer {
 public:
  /// Starts `python3 peers/<relativeScript> 0 <arguments...>` and waits for its port (at most
  /// PeerProcess::kStartSeconds); throws std::runtime_error naming the peer, with the last of its
  /// stderr, when it exits first or does not report in that time.
  explicit LoopbackPeer(const std::string& relativeScript, const std::vector<std::string>& arguments = {})
      : process_(command(relativeScript, arguments)) {
    port_ = process_.awaitNumberAfter("LISTENING ");
    if (port_ <= 0 || port_ > 65535)
      throw std::runtime_error("peer " + relativeScript + " reported port " + std::to_string(port_));
  }

  int port() const { return port_; }
  std::string baseUrl(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  static std::vector<std::string> command(const std::string& relativeScript, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"python3", "-u", std::string(OTV_TEST_PEERS_DIR) + "/" + relativeScript, "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }

  PeerProcess process_;
  int port_ = -1;
};

}  // namespace otvtest
