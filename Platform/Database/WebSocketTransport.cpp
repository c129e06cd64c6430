#include "Platform/Database/WebSocketTransport.h"

#include <gio/gio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/random.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Database/WebSocketFrame.h"
#include "Platform/Database/WebSocketFrameReader.h"
#include "Platform/Database/WebSocketHandshake.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/CallbackHold.h"
#include "Platform/Net/GatedAddress.h"
#include "Platform/Net/HostLookupGate.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::database {
namespace {

using runtime::Log;
using runtime::RunLoop;

constexpr std::size_t kChunkBytes = 16384;
// Most read from the socket in one turn of the loop; the rest waits for the next turns.
constexpr std::size_t kBytesPerTurn = 64 * 1024;

// The handshake's nonce and the frames' masks must not be predictable by the server.
void fillRandom(std::uint8_t* bytes, std::size_t size) {
  if (getrandom(bytes, size, 0) == static_cast<ssize_t>(size)) return;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(g_random_int() & 0xFF);
}

// Seconds as a console line shows them: "30", "0.5".
std::string secondsText(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

std::string errorText(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// One websocket. Callbacks hold it (through their data) until they run, so it outlives the
// transport that made it by as long as GIO needs; once closed it reports nothing.
class Socket final : public std::enable_shared_from_this<Socket> {
 public:
  Socket(Transport::Handlers handlers, WebSocketTimeouts timeouts)
      : handlers_(std::move(handlers)),
        timeouts_(timeouts),
        cancellable_(g_cancellable_new()),
        reader_(Transport::kMaxMessageBytes) {}
  ~Socket() {
    shutDown();
    g_object_unref(cancellable_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  void open(const std::string& url) {
    std::array<std::uint8_t, 16> nonce{};
    fillRandom(nonce.data(), nonce.size());
    handshake_ =
        WebSocketHandshake::forUrl(url, std::string_view(reinterpret_cast<const char*>(nonce.data()), nonce.size()));
    if (!handshake_) {
      Log::line("Database: cannot open " + url);
      endLater();
      return;
    }
    openingTimer_ = RunLoop::main().schedule(timeouts_.openingSeconds, false, [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->end("Database: connection failed: no answer within " + secondsText(self->timeouts_.openingSeconds) +
                  " s");
      }
    });
    // The name is looked up through the process's gate first: a host that never resolves then
    // costs one lookup, not one thread with every reconnect.
    net::HostLookupGate::shared()->admit(*foundation::Url::parse(url)->host(),
                                         [weak = weak_from_this()](net::HostLookupGate::Verdict verdict) {
                                           auto self = weak.lock();
                                           if (!self || self->closed_) return;
                                           if (verdict) {
                                             self->end("Database: connection failed: " + *verdict);
                                           } else {
                                             self->connect();
                                           }
                                         });
  }

  void sendText(const std::string& text) {
    if (open_ && !closed_) sendFrame(WebSocketOpcode::text, text);
  }

  // Stops or restarts watching the socket for what the server sends; a read under way ends after
  // the piece it read.
  void setReading(bool reading) {
    if (paused_ == !reading) return;
    paused_ = !reading;
    if (closed_ || !input_) return;
    if (paused_) {
      unwatchInput();
    } else {
      watchInput();
    }
  }

  // Closes on the client's behalf: a close frame if one can go at once, then the socket goes.
  void close() {
    if (closed_) return;
    if (open_ && !writing_) {
      std::array<std::uint8_t, 4> mask{};
      fillRandom(mask.data(), mask.size());
      const std::string frame =
          encodeClientFrame(WebSocketOpcode::close, closePayload(WebSocketCloseCode::normal), mask);
      if (G_IS_POLLABLE_OUTPUT_STREAM(output_)) {
        g_pollable_output_stream_write_nonblocking(G_POLLABLE_OUTPUT_STREAM(output_), frame.data(), frame.size(),
                                                   nullptr, nullptr);
      }
    }
    shutDown();
  }

 private:
  void connect() {
    client_ = g_socket_client_new();
    g_socket_client_set_tls(client_, handshake_->isSecure());
    GError* error = nullptr;
    GSocketConnectable* parsed =
        g_network_address_parse(handshake_->authority().c_str(), handshake_->defaultPort(), &error);
    if (!parsed) {
      end("Database: connection failed: " + errorText(error));
      return;
    }
    // The addresses are the gate's: the connection looks nothing up itself.
    GSocketConnectable* address = net::newGatedAddress(g_network_address_get_hostname(G_NETWORK_ADDRESS(parsed)),
                                                       g_network_address_get_port(G_NETWORK_ADDRESS(parsed)), {});
    g_object_unref(parsed);
    net::MainContextScope onMainLoop;
    g_socket_client_connect_async(client_, address, cancellable_, &Socket::connected, hold());
    g_object_unref(address);
  }

  gpointer hold() { return net::holdForCallback(shared_from_this()); }
  static std::shared_ptr<Socket> release(gpointer data) { return net::releaseFromCallback<Socket>(data); }

  static void connected(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<Socket> self = release(data);
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, &error);
    if (self->closed_) {
      if (connection) g_object_unref(connection);
      if (error) g_error_free(error);
      return;
    }
    if (!connection) {
      self->end("Database: connection failed: " + errorText(error));
      return;
    }
    self->connection_ = connection;
    // Each frame leaves as it is written. Otherwise the kernel holds a frame back while one before
    // it is unacknowledged, and the pieces of a long message (each its own frame, the server
    // answering none until the last) each wait for the server's delayed acknowledgement.
    g_socket_set_option(g_socket_connection_get_socket(connection), IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
    GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    self->output_ = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    if (!G_IS_POLLABLE_INPUT_STREAM(input) || !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(input))) {
      self->end("Database: connection failed: the socket cannot be polled");
      return;
    }
    self->input_ = G_POLLABLE_INPUT_STREAM(input);
    self->write(self->handshake_->request());
    self->watchInput();
  }

  void watchInput() {
    if (paused_ || readSource_) return;
    readSource_ = g_pollable_input_stream_create_source(input_, cancellable_);
    g_source_set_callback(readSource_, G_SOURCE_FUNC(&Socket::readable), this, nullptr);
    net::MainContextScope onMainLoop;
    g_source_attach(readSource_, g_main_context_get_thread_default());
  }

  void unwatchInput() {
    if (!readSource_) return;
    g_source_destroy(readSource_);
    g_source_unref(readSource_);
    readSource_ = nullptr;
  }

  // The read source belongs to this socket and goes in `shutDown` or a pause, so `data` is alive
  // here.
  static gboolean readable(GObject*, gpointer data) {
    std::shared_ptr<Socket> self = static_cast<Socket*>(data)->shared_from_this();
    return self->readSome() && !self->paused_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  // Reads what arrived, up to a turn's share or until reading pauses, then answers the latest ping
  // read; false once the socket ended.
  bool readSome() {
    char chunk[kChunkBytes];
    for (std::size_t taken = 0; taken < kBytesPerTurn && !paused_;) {
      GError* error = nullptr;
      const gssize got = g_pollable_input_stream_read_nonblocking(input_, chunk, sizeof chunk, cancellable_, &error);
      if (got < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
        g_error_free(error);
        break;
      }
      if (got < 0) {
        end("Database: socket error: " + errorText(error));
        return false;
      }
      if (got == 0) {
        end(open_ ? "" : "Database: connection failed: the server closed the connection");
        return false;
      }
      taken += static_cast<std::size_t>(got);
      if (!received(std::string_view(chunk, static_cast<std::size_t>(got)))) return false;
    }
    sendPong();
    return !closed_;
  }

  // Answers the latest ping not yet answered, once nothing waits before it (a server that reads
  // slowly meanwhile gets one answer for all its pings).
  void sendPong() {
    if (!pong_ || closed_ || writing_ || !outgoing_.empty()) return;
    const std::string payload = std::move(*pong_);
    pong_.reset();
    sendFrame(WebSocketOpcode::pong, payload);
  }

  // Takes bytes from the server: the answer to the upgrade, then frames. False once ended.
  bool received(std::string_view bytes) {
    if (open_) return readFrames(bytes);
    head_.append(bytes);
    const auto blank = head_.find("\r\n\r\n");
    if (blank == std::string::npos) {
      if (head_.size() <= WebSocketHandshake::kMaxResponseHeadBytes) return true;
      end("Database: connection failed: the server's answer is too long");
      return false;
    }
    if (auto problem = handshake_->problemWithResponse(std::string_view(head_).substr(0, blank + 4))) {
      end("Database: connection failed: " + *problem);
      return false;
    }
    const std::string rest = head_.substr(blank + 4);
    head_ = std::string();
    open_ = true;
    openingTimer_.cancel();
    if (handlers_.opened) handlers_.opened();
    if (closed_) return false;
    return rest.empty() || readFrames(rest);
  }

  bool readFrames(std::string_view bytes) {
    std::vector<WebSocketFrameReader::Event> events;
    reader_.read(bytes, events);
    for (auto& event : events) {
      using Kind = WebSocketFrameReader::Event::Kind;
      switch (event.kind) {
        case Kind::text:
          if (handlers_.received) handlers_.received(std::move(event.data));
          if (closed_) return false;
          break;
        case Kind::ping:
          pong_ = std::move(event.data);
          break;
        case Kind::binary:
        case Kind::pong:
          break;
        case Kind::close:
          sendFrame(WebSocketOpcode::close,
                    event.code == 1005 ? std::string() : closePayload(WebSocketCloseCode::normal));
          end("");
          return false;
        case Kind::failure:
          if (event.code == static_cast<std::uint16_t>(WebSocketCloseCode::tooBig)) {
            Log::line(Transport::tooLongLine());
          } else {
            Log::line("Database: socket error: " + event.data);
          }
          sendFrame(WebSocketOpcode::close, closePayload(static_cast<WebSocketCloseCode>(event.code)));
          end("");
          return false;
      }
    }
    return true;
  }

  void sendFrame(WebSocketOpcode opcode, std::string_view payload) {
    std::array<std::uint8_t, 4> mask{};
    fillRandom(mask.data(), mask.size());
    write(encodeClientFrame(opcode, payload, mask));
  }

  // Writes in order: at once while nothing waits and the socket takes it, else one piece after
  // another. A failed write ends the socket from its completion, never inside a send; so does
  // more than `kMaxQueuedBytes` waiting (from the next turn, nothing more being queued meanwhile).
  void write(std::string bytes) {
    if (overflowed_) return;
    if (!writing_ && outgoing_.empty() && G_IS_POLLABLE_OUTPUT_STREAM(output_)) {
      const gssize wrote = g_pollable_output_stream_write_nonblocking(G_POLLABLE_OUTPUT_STREAM(output_), bytes.data(),
                                                                      bytes.size(), nullptr, nullptr);
      if (wrote == static_cast<gssize>(bytes.size())) return;
      if (wrote > 0) bytes.erase(0, static_cast<std::size_t>(wrote));
    }
    if (queuedBytes_ + bytes.size() > kMaxQueuedBytes) {
      overflowed_ = true;
      endLater("Database: the server is not reading: more than " + std::to_string(kMaxQueuedBytes >> 20) +
               " MiB wait to be sent; dropping the connection");
      return;
    }
    queuedBytes_ += bytes.size();
    outgoing_.push_back(std::move(bytes));
    writeNext();
  }

  // Starts the next piece unless one is being written; the server must take it within
  // `stalledWriteSeconds`.
  void writeNext() {
    if (closed_ || writing_ || outgoing_.empty()) return;
    writing_ = true;
    const std::string& next = outgoing_.front();
    stallTimer_.cancel();
    stallTimer_ = RunLoop::main().schedule(timeouts_.stalledWriteSeconds, false, [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->end("Database: the server is not reading: nothing sent was taken for " +
                  secondsText(self->timeouts_.stalledWriteSeconds) + " s; dropping the connection");
      }
    });
    net::MainContextScope onMainLoop;
    g_output_stream_write_all_async(output_, next.data(), next.size(), G_PRIORITY_DEFAULT, cancellable_,
                                    &Socket::written, hold());
  }

  // The piece in flight stays in `outgoing_` until here: GIO reads it until the write ends.
  static void written(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<Socket> self = release(data);
    GError* error = nullptr;
    const bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, &error);
    self->writing_ = false;
    self->stallTimer_.cancel();
    self->queuedBytes_ -= self->outgoing_.front().size();
    self->outgoing_.pop_front();
    if (self->closed_) {
      if (error) g_error_free(error);
      return;
    }
    if (!ok) {
      self->end("Database: socket error: " + errorText(error));
      return;
    }
    if (self->outgoing_.empty()) self->sendPong();
    self->writeNext();
  }

  // The socket ended on its own: one console line (when given), then `closed`.
  void end(const std::string& line) {
    if (closed_) return;
    if (!line.empty()) Log::line(line);
    auto closed = std::move(handlers_.closed);
    shutDown();
    if (closed) closed();
  }

  void endLater(std::string line = {}) {
    RunLoop::main().post([weak = weak_from_this(), line = std::move(line)] {
      if (auto self = weak.lock()) self->end(line);
    });
  }

  // Stops everything; no handler runs afterwards. The connection closes at once, so the server
  // sees this client go.
  void shutDown() {
    closed_ = true;
    handlers_ = {};
    openingTimer_.cancel();
    stallTimer_.cancel();
    g_cancellable_cancel(cancellable_);
    unwatchInput();
    if (connection_) {
      g_socket_close(g_socket_connection_get_socket(connection_), nullptr);
      g_object_unref(connection_);
      connection_ = nullptr;
      input_ = nullptr;
      output_ = nullptr;
    }
    if (client_) {
      g_object_unref(client_);
      client_ = nullptr;
    }
  }

  Transport::Handlers handlers_;
  WebSocketTimeouts timeouts_;
  GCancellable* cancellable_;
  std::optional<WebSocketHandshake> handshake_;
  runtime::Timer openingTimer_;
  runtime::Timer stallTimer_;
  GSocketClient* client_ = nullptr;
  GSocketConnection* connection_ = nullptr;
  GPollableInputStream* input_ = nullptr;
  GOutputStream* output_ = nullptr;
  GSource* readSource_ = nullptr;
  std::string head_;
  WebSocketFrameReader reader_;
  std::deque<std::string> outgoing_;
  std::size_t queuedBytes_ = 0;
  // The payload of the latest ping not yet answered.
  std::optional<std::string> pong_;
  bool overflowed_ = false;
  // The client asked to take nothing more for now.
  bool paused_ = false;
  bool writing_ = false;
  bool open_ = false;
  bool closed_ = false;
};

class WebSocketTransport final : public Transport {
 public:
  WebSocketTransport(const std::string& url, Handlers handlers, WebSocketTimeouts timeouts)
      : socket_(std::make_shared<Socket>(std::move(handlers), timeouts)) {
    socket_->open(url);
  }
  ~WebSocketTransport() override { socket_->close(); }
  WebSocketTransport(const WebSocketTransport&) = delete;
  WebSocketTransport& operator=(const WebSocketTransport&) = delete;

  void send(const std::string& text) override { socket_->sendText(text); }
  void close() override { socket_->close(); }
  void pauseReading() override { socket_->setReading(false); }
  void resumeReading() override { socket_->setReading(true); }

 private:
  std::shared_ptr<Socket> socket_;
};

}  // namespace

TransportFactory webSocketTransportFactory(WebSocketTimeouts timeouts) {
  return [timeouts](const std::string& url, Transport::Handlers handlers) -> std::unique_ptr<Transport> {
    return std::make_unique<WebSocketTransport>(url, std::move(handlers), timeouts);
  };
}

}  // namespace platform::database
