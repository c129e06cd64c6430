#pragma once

#include <memory>

namespace otvtest {

/// A TCP relay on 127.0.0.1 between a client under test and a real peer: each connection it
/// takes is joined to the peer's port on 127.0.0.1, until `cut` ends them all and refuses new
/// ones (as a lost network would); `restore` lets connections through again. It runs on a thread
/// of its own; each call returns once done there.
class TcpRelay {
 public:
  explicit TcpRelay(int peerPort);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  /// The port it takes connections on.
  int port() const;
  void cut();
  void restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace otvtest
