#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Testing/Database/FakeNetwork.h"
#include "Platform/Database/Path.h"

namespace platform::database {

/// An in-memory database server for unit tests, speaking the wire protocol over fake transports.
///
/// It answers on the main loop (run it to let messages through): a new socket gets the hello,
/// a listen gets the value and then its acknowledgement, writes are stored, acknowledged and sent
/// to every socket listening at or above or below them (below: the changed location only), and
/// what a socket armed for its disconnect runs when the client closes it. Values are JSON texts.
class FakeServer {
 public:
  explicit FakeServer(std::string host = "db.test");
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  /// Transports for the client under test; the server must outlive them.
  TransportFactory factory() { return network_.factory(); }
  FakeNetwork& network() { return network_; }

  /// Whether new sockets are let in (refused ones end at once).
  void setAccepting(bool accepting) { accepting_ = accepting; }
  /// Writes as another client would; `json` null deletes.
  void set(std::string_view path, std::string_view json);
  /// The JSON text at `path` ("null" when nothing is there).
  std::string value(std::string_view path) const;
  /// Ends every open socket from the server's side (the clients' disconnect operations run).
  void dropConnections();
  /// The paths the newest open socket listens to, in wire form.
  std::set<std::string> listenedPaths() const;
  /// How many sockets are open.
  std::size_t openSockets() const;

 private:
  struct Client;
  struct Store;

  void accepted(const std::shared_ptr<FakeSocket>& socket);
  void handle(Client& client, const std::string& message);
  void store(const Path& path, const std::string& json);
  void disconnected(FakeSocket* socket);

  std::string host_;
  FakeNetwork network_;
  bool accepting_ = true;
  std::unique_ptr<Store> store_;
  std::map<FakeSocket*, std::unique_ptr<Client>> clients_;
  std::uint64_t sessions_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform::database
