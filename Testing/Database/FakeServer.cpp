#include "Testing/Database/FakeServer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Platform/Database/FrameAssembler.h"
#include "Platform/Database/Tree.h"
#include "Platform/Foundation/JsonParse.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::database {

using runtime::RunLoop;
using tree::Json;

struct FakeServer::Store {
  Json root;
};

struct FakeServer::Client {
  std::weak_ptr<FakeSocket> socket;
  std::set<std::string> listens;
  std::vector<std::pair<Path, Json>> onDisconnect;
  // The server takes what the client writes at any length.
  FrameAssembler frames{std::numeric_limits<std::size_t>::max()};
};

namespace {

std::string wirePath(const Path& path) {
  std::string text = pathText(path);
  return text == "/" ? std::string() : text.substr(1);
}

void post(const std::weak_ptr<FakeSocket>& socket, std::string text, runtime::LivenessToken::Watch server) {
  RunLoop::main().post([socket, text = std::move(text), server] {
    auto open = socket.lock();
    if (open && server.isAlive()) open->deliver(text);
  });
}

std::string dataPush(const Path& path, const Json& value) {
  return Json{{"t", "d"}, {"d", {{"a", "d"}, {"b", {{"p", wirePath(path)}, {"d", value}}}}}}.dump();
}

std::string ack(const Json& requestId, const std::string& status = "ok") {
  return Json{{"t", "d"}, {"d", {{"r", requestId}, {"b", {{"s", status}, {"d", Json::object()}}}}}}.dump();
}

}  // namespace

FakeServer::FakeServer(std::string host)
    : host_(std::move(host)), store_(std::make_unique<Store>()) {
  network_.onNewSocket([this](const std::shared_ptr<FakeSocket>& socket) {
    std::weak_ptr<FakeSocket> weak = socket;
    RunLoop::main().post([this, weak, alive = alive_.watch()] {
      auto open = weak.lock();
      if (open && alive.isAlive()) accepted(open);
    });
  });
}

FakeServer::~FakeServer() = default;

void FakeServer::accepted(const std::shared_ptr<FakeSocket>& socket) {
  if (!socket->isLive()) return;
  if (!accepting_) {
    socket->end();
    return;
  }
  auto client = std::make_unique<Client>();
  client->socket = socket;
  Client* raw = client.get();
  FakeSocket* key = socket.get();
  clients_[key] = std::move(client);
  socket->setHooks([this, raw](const std::string& text) { handle(*raw, text); }, [this, key] { disconnected(key); });
  socket->accept();
  Json hello = {{"t", "c"},
                {"d", {{"t", "h"}, {"d", {{"ts", 0}, {"v", "5"}, {"h", host_}, {"s", "session" + std::to_string(++sessions_)}}}}}};
  post(socket, hello.dump(), alive_.watch());
}

void FakeServer::handle(Client& client, const std::string& text) {
  auto whole = client.frames.add(text).message;
  if (!whole) return;
  Json message = platform::foundation::parseJson(*whole);
  if (message.is_discarded() || message.value("t", "") != "d") return;
  const Json& data = message["d"];
  std::string action = data.value("a", "");
  const Json& body = data.contains("b") ? data["b"] : Json();
  Path path = parsePath(body.value("p", ""));
  bool readable = std::none_of(unreadable_.begin(), unreadable_.end(),
                               [&](const Path& denied) { return isAncestorOrSelf(denied, path); });
  if (action == "q" && !readable) {
    if (data.contains("r")) post(client.socket, ack(data["r"], "permission_denied"), alive_.watch());
    return;
  }
  if (action == "q") {
    client.listens.insert(pathText(path));
    post(client.socket, dataPush(path, tree::at(store_->root, path)), alive_.watch());
  } else if (action == "n") {
    client.listens.erase(pathText(path));
  } else if (action == "p") {
    store(path, body.contains("d") ? body["d"].dump() : "null");
  } else if (action == "m" && body.contains("d") && body["d"].is_object()) {
    for (auto it = body["d"].begin(); it != body["d"].end(); ++it) {
      Path below = path;
      for (auto& key : parsePath(it.key())) below.push_back(std::move(key));
      store(below, it.value().dump());
    }
  } else if (action == "o") {
    client.onDisconnect.emplace_back(path, body.contains("d") ? body["d"] : Json());
  } else if (action == "oc") {
    std::erase_if(client.onDisconnect, [&](const auto& op) { return isAncestorOrSelf(path, op.first); });
  }
  if (data.contains("r")) post(client.socket, ack(data["r"]), alive_.watch());
}

void FakeServer::setReadable(std::string_view path, bool readable) {
  if (readable) {
    unreadable_.erase(parsePath(path));
  } else {
    unreadable_.insert(parsePath(path));
  }
}

void FakeServer::set(std::string_view path, std::string_view json) { store(parsePath(path), std::string(json)); }

void FakeServer::store(const Path& path, const std::string& json) {
  Json value = platform::foundation::parseJson(json);
  if (value.is_discarded()) value = nullptr;
  tree::setAt(store_->root, path, std::move(value));
  for (auto& [key, client] : clients_) {
    for (const auto& listened : client->listens) {
      Path listen = parsePath(listened);
      if (isAncestorOrSelf(path, listen)) {
        post(client->socket, dataPush(listen, tree::at(store_->root, listen)), alive_.watch());
      } else if (isAncestorOrSelf(listen, path)) {
        post(client->socket, dataPush(path, tree::at(store_->root, path)), alive_.watch());
      }
    }
  }
}

std::string FakeServer::value(std::string_view path) const { return tree::at(store_->root, parsePath(path)).dump(); }

void FakeServer::disconnected(FakeSocket* socket) {
  auto found = clients_.find(socket);
  if (found == clients_.end()) return;
  auto ops = std::move(found->second->onDisconnect);
  clients_.erase(found);
  for (auto& [path, value] : ops) store(path, value.dump());
}

void FakeServer::dropConnections() {
  std::vector<std::shared_ptr<FakeSocket>> open;
  for (auto& [key, client] : clients_) {
    if (auto socket = client->socket.lock()) open.push_back(socket);
  }
  for (auto& socket : open) {
    disconnected(socket.get());
    socket->end();
  }
}

std::set<std::string> FakeServer::listenedPaths() const {
  for (auto it = network_.sockets().rbegin(); it != network_.sockets().rend(); ++it) {
    auto found = clients_.find(it->get());
    if (found != clients_.end()) return found->second->listens;
  }
  return {};
}

std::size_t FakeServer::openSockets() const { return clients_.size(); }

}  // namespace platform::database
