#pragma once

#include <glib-unix.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/Json.h"
#include "support/PeerProcess.h"

namespace otvtest {

/// A node script of the realtime database peer folder, run as a PeerProcess talking in lines:
/// commands go to its stdin, its stdout lines are collected on the main loop as they arrive.
/// Stopped (SIGTERM, then as PeerProcess ends a peer) by `stop` or when destroyed; closing its
/// stdin stops it too should this process die first.
class NodeProcess {
 public:
  using Clock = std::chrono::steady_clock;
  /// Called for every line as it arrives, with the time it was read.
  using LineHandler = std::function<void(const std::string& line, Clock::time_point at)>;

  explicit NodeProcess(const std::vector<std::string>& arguments)
      : peer_(commandOf(arguments), PeerProcess::Options{{}, OTV_TEST_PEERS_DIR "/rtdb", true}) {
    watch_ = g_unix_fd_add(peer_.stdoutDescriptor(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &NodeProcess::readable, this);
  }

  ~NodeProcess() { stop(); }

  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  void onLine(LineHandler handler) { handler_ = std::move(handler); }
  const std::vector<std::string>& lines() const { return received_; }

  /// Writes one command line.
  void send(const platform::foundation::Json& command) { peer_.writeLine(command.dump()); }
  /// Writes one line as it is.
  void sendLine(const std::string& line) { peer_.writeLine(line); }

  /// Runs the main loop until a line satisfies `match` (lines already read count, from the one
  /// numbered `from` on); the line.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match, double seconds,
                                         std::size_t from = 0) {
    std::optional<std::string> found;
    std::size_t next = from;
    auto check = [&] {
      for (; next < received_.size() && !found; ++next) {
        if (match(received_[next])) found = received_[next];
      }
      return found.has_value();
    };
    platform::runtime::RunLoop::main().runUntil(check, seconds);
    return found;
  }
  /// The first JSON line whose `key` equals `value`.
  std::optional<platform::foundation::Json> waitForJson(const std::string& key, const platform::foundation::Json& value, double seconds) {
    auto line = waitForLine(
        [&](const std::string& text) {
          auto json = platform::foundation::Json::parse(text, nullptr, false);
          return json.is_object() && json.contains(key) && json[key] == value;
        },
        seconds);
    if (!line) return std::nullopt;
    return parseJson(*line);
  }

  /// Sends a command with a fresh id and waits for its answer.
  std::optional<platform::foundation::Json> call(platform::foundation::Json command, double seconds = 10) {
    command["id"] = ++lastId_;
    send(command);
    return waitForJson("id", lastId_, seconds);
  }

  /// Stops the process and waits for it (bounded as PeerProcess::terminate is). Idempotent.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    unwatch();
    kill(peer_.pid(), SIGTERM);
    peer_.terminate();
  }

 private:
  static std::vector<std::string> commandOf(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"node"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }

  void unwatch() {
    if (watch_ != 0) g_source_remove(watch_);
    watch_ = 0;
  }

  // Takes every complete line the peer has written so far; at the end of its output the watch ends.
  static gboolean readable(gint, GIOCondition condition, gpointer data) {
    auto* self = static_cast<NodeProcess*>(data);
    bool any = false;
    while (auto line = self->peer_.readLine(0)) {
      any = true;
      self->received_.push_back(std::move(*line));
      if (self->handler_) self->handler_(self->received_.back(), Clock::now());
    }
    if (!any && (condition & (G_IO_HUP | G_IO_ERR))) {
      self->watch_ = 0;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  PeerProcess peer_;
  guint watch_ = 0;
  std::vector<std::string> received_;
  LineHandler handler_;
  int lastId_ = 0;
  bool stopped_ = false;
};

/// The test peer: a local realtime database server on 127.0.0.1.
class RtdbPeer {
 public:
  /// Starts on `port`, or on a free one when 0.
  explicit RtdbPeer(int port = 0) : process_({"peer.js", std::to_string(port)}) {
    auto line = process_.waitForLine([](const std::string&) { return true; }, 20);
    if (!line) throw std::runtime_error("the realtime database peer did not start");
    port_ = std::stoi(*line);
  }
  int port() const { return port_; }
  std::string databaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "?ns=test"; }
  void stop() { process_.stop(); }
  /// How many disconnect operations the peer holds for the clients connected now; nothing when it
  /// does not answer.
  std::optional<int> heldDisconnectOperations() {
    const std::size_t before = process_.lines().size();
    process_.sendLine("held");
    auto line =
        process_.waitForLine([](const std::string& text) { return text.rfind("{\"held\":", 0) == 0; }, 10, before);
    if (!line) return std::nullopt;
    return parseJson(*line)["held"].get<int>();
  }

 private:
  NodeProcess process_;
  int port_ = 0;
};

/// The second, independent client (the firebase JS SDK) connected to a peer.
class JsClient {
 public:
  explicit JsClient(int port) : process_({"client.js", std::to_string(port)}) {
    if (!process_.waitForJson("ready", true, 20)) throw std::runtime_error("the JS client did not connect");
  }
  NodeProcess& process() { return process_; }
  bool set(const std::string& path, const platform::foundation::Json& value) {
    auto answer = process_.call({{"op", "set"}, {"path", path}, {"value", value}});
    return answer && (*answer)["ok"] == true;
  }
  bool remove(const std::string& path) {
    auto answer = process_.call({{"op", "remove"}, {"path", path}});
    return answer && (*answer)["ok"] == true;
  }
  std::optional<platform::foundation::Json> get(const std::string& path) {
    auto answer = process_.call({{"op", "get"}, {"path", path}});
    if (!answer || (*answer)["ok"] != true) return std::nullopt;
    return (*answer)["value"];
  }

 private:
  NodeProcess process_;
};

}  // namespace otvtest
