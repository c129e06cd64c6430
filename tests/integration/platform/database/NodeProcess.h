#pragma once

#include <gio/gio.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "support/Json.h"

namespace otvtest {


/// A node script of the realtime database peer folder, run as a child process talking in lines:
/// commands go to its stdin, its stdout lines are collected on the main loop. Stopped (SIGTERM,
/// then SIGKILL) when destroyed; closing its stdin stops it too should this process die first.
class NodeProcess {
 public:
  using Clock = std::chrono::steady_clock;
  /// Called for every line as it arrives, with the time it was read.
  using LineHandler = std::function<void(const std::string& line, Clock::time_point at)>;

  explicit NodeProcess(const std::vector<std::string>& arguments) : cancellable_(g_cancellable_new()) {
    GSubprocessLauncher* launcher =
        g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    g_subprocess_launcher_set_cwd(launcher, OTV_TEST_PEERS_DIR "/rtdb");
    std::vector<const char*> argv{"node"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process_) {
      std::string message = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      throw std::runtime_error("cannot start node: " + message);
    }
    lines_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    readNext();
  }

  ~NodeProcess() {
    g_cancellable_cancel(cancellable_);
    stop();
    g_object_unref(lines_);
    g_object_unref(process_);
    g_object_unref(cancellable_);
  }

  NodeProcess(const NodeProcess&) = delete;
  NodeProcess& operator=(const NodeProcess&) = delete;

  void onLine(LineHandler handler) { handler_ = std::move(handler); }
  const std::vector<std::string>& lines() const { return received_; }

  /// Writes one command line.
  void send(const nlohmann::json& command) {
    std::string line = command.dump() + "\n";
    g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), line.data(), line.size(), nullptr, nullptr, nullptr);
  }

  /// Runs the main loop until a line satisfies `match` (lines already read count); the line.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match, double seconds) {
    std::optional<std::string> found;
    std::size_t next = 0;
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
  std::optional<nlohmann::json> waitForJson(const std::string& key, const nlohmann::json& value, double seconds) {
    auto line = waitForLine(
        [&](const std::string& text) {
          auto json = nlohmann::json::parse(text, nullptr, false);
          return json.is_object() && json.contains(key) && json[key] == value;
        },
        seconds);
    if (!line) return std::nullopt;
    return parseJson(*line);
  }

  /// Sends a command with a fresh id and waits for its answer.
  std::optional<nlohmann::json> call(nlohmann::json command, double seconds = 10) {
    command["id"] = ++lastId_;
    send(command);
    return waitForJson("id", lastId_, seconds);
  }

  /// Stops the process and waits for it (at most a few seconds).
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    g_subprocess_send_signal(process_, SIGTERM);
    g_subprocess_wait_async(process_, nullptr, &NodeProcess::exitedCallback, &exited_);
    platform::runtime::RunLoop::main().runUntil([&] { return exited_; }, 5);
    if (!exited_) {
      g_subprocess_force_exit(process_);
      g_subprocess_wait(process_, nullptr, nullptr);
      // The asynchronous wait still completes; let it land while this object is alive.
      platform::runtime::RunLoop::main().runUntil([&] { return exited_; }, 5);
    }
  }

 private:
  static void exitedCallback(GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }

  void readNext() {
    g_data_input_stream_read_line_async(lines_, G_PRIORITY_DEFAULT, cancellable_, &NodeProcess::lineRead, this);
  }

  static void lineRead(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    gsize length = 0;
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &error);
    if (error) {
      g_error_free(error);  // cancelled (we are gone) or the pipe failed
      return;
    }
    if (!line) return;  // end of output
    auto at = Clock::now();
    auto* self = static_cast<NodeProcess*>(data);
    self->received_.emplace_back(line, length);
    g_free(line);
    if (self->handler_) self->handler_(self->received_.back(), at);
    self->readNext();
  }

  GCancellable* cancellable_;
  GSubprocess* process_ = nullptr;
  GDataInputStream* lines_ = nullptr;
  std::vector<std::string> received_;
  LineHandler handler_;
  int lastId_ = 0;
  bool stopped_ = false;
  bool exited_ = false;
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
  bool set(const std::string& path, const nlohmann::json& value) {
    auto answer = process_.call({{"op", "set"}, {"path", path}, {"value", value}});
    return answer && (*answer)["ok"] == true;
  }
  bool remove(const std::string& path) {
    auto answer = process_.call({{"op", "remove"}, {"path", path}});
    return answer && (*answer)["ok"] == true;
  }
  std::optional<nlohmann::json> get(const std::string& path) {
    auto answer = process_.call({{"op", "get"}, {"path", path}});
    if (!answer || (*answer)["ok"] != true) return std::nullopt;
    return (*answer)["value"];
  }

 private:
  NodeProcess process_;
};

}  // namespace otvtest
