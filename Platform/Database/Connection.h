#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Database/Endpoint.h"
#include "Platform/Database/FrameAssembler.h"
#include "Platform/Database/SlicedMessage.h"
#include "Platform/Database/Transport.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Runtime/LivenessToken.h"
#include "Platform/Runtime/SlicedWork.h"
#include "Platform/Runtime/Timer.h"

namespace platform::database {

/// The client's side of the wire protocol (version 5), inside the database client; not for the SDK.
///
/// Keeps one socket to the server: sends requests with ids and routes the server's
/// acknowledgements to them, cuts long messages into frames and joins the server's frames, sends a
/// keepalive after a quiet spell, follows the server's hello, reset and shutdown, and reconnects
/// with backoff when the socket drops. A socket whose hello has not come `helloSeconds` after it
/// opened is dropped with a console line, and the client tries again with backoff. A reset moves
/// to the host it names at once the first time that host is new; any other reset (one naming the
/// host it came from, or a second move before a connection lasted `kStableSeconds`) waits for the
/// backoff like any drop, so a server resetting every connection cannot spin the client.
/// A server message nested deeper than `kMaxJsonDepth` or
/// holding more than `Transport::kMaxMessageValues` values is refused, with a console line.
/// A data push whose pieces pass `Transport::kMaxMessageBytes` is refused: it is not held past the
/// limit, its pieces still to come are dropped as they arrive, and once the last came
/// `Callbacks::refusedPush` is told its path, in its turn among the messages; the connection goes
/// on. Any other message past the limit (framed text that names no push, or one websocket message
/// past it) is refused with a console line, and the socket is dropped as after any loss.
///
/// Messages are handled one at a time, in the order they came. A long data push is read a slice
/// per main-loop turn (`SlicedMessage`), and while the client still works on earlier messages
/// (`Callbacks::busy`) the next messages wait for its `resume()`. While more than
/// `kMaxWaitingBytes` of messages wait, the socket is not read, so the server's sends wait in the
/// system's buffers. Messages not yet handled when the socket drops go with it: nothing a socket
/// brought is handled once it ended.
///
/// A second hello on one socket is a fault: a console line, and the socket is dropped as after any
/// loss. A server that leaves more than `kMaxUnanswered` requests unanswered is dropped too, with a
/// console line, on the turn after the request that passed the bound.
class Connection {
 public:
  static constexpr double kKeepaliveSeconds = 45;
  static constexpr double kMinBackoffSeconds = 1;
  static constexpr double kMaxBackoffSeconds = 300;
  static constexpr double kBackoffFactor = 1.3;
  /// Connected this long, the next reconnect starts from the minimum delay again.
  static constexpr double kStableSeconds = 30;
  /// Longest wait for the server's hello once the socket opened.
  static constexpr double kHelloSeconds = 30;
  /// Longest message sent whole; longer ones go as a count followed by pieces of this size.
  static constexpr std::size_t kMaxFrameBytes = 16384;
  /// Most bytes of messages waiting to be handled before the socket is no longer read; reading
  /// goes on once half of that or less waits.
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{2} << 20;
  /// Most requests waiting for the server's answer before the next write waits for one: far past
  /// what a client has in flight with a server that answers.
  static constexpr std::size_t kMaxWritesInFlight = 8192;
  /// Most requests waiting for the server's answer (writes, each listen once, unlistens) before
  /// the server is taken for one that does not answer.
  static constexpr std::size_t kMaxUnanswered = 2 * kMaxWritesInFlight;

  struct Callbacks {
    /// The server's hello arrived: requests can go.
    std::function<void()> ready;
    /// The socket ended (after `ready` or before it).
    std::function<void()> lost;
    /// A data push from the server: the action ("d" or "m") and its body (which the callback may
    /// take apart).
    std::function<void(std::string_view action, platform::foundation::Json& body)> pushed;
    /// Whether events of earlier messages are still to be delivered: the next message waits for
    /// `resume()`.
    std::function<bool()> busy;
    /// A data push longer than `Transport::kMaxMessageBytes` was refused: its path as the server
    /// wrote it. Writes the console line.
    std::function<void(const std::string& path)> refusedPush;
  };
  /// The status of an acknowledgement ("ok" or the server's error) and its data.
  using Ack = std::function<void(const std::string& status, const platform::foundation::Json& data)>;

  /// `helloSeconds` is `kHelloSeconds` but in tests.
  Connection(Endpoint endpoint, TransportFactory transports, Callbacks callbacks, double helloSeconds = kHelloSeconds);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// Opens the first socket.
  void start();
  /// Whether the hello of the current socket arrived.
  bool isReady() const { return ready_; }

  /// Sends a request at once when ready, else drops it (its owner sends it again on `ready`).
  void send(const std::string& action, platform::foundation::Json body, Ack ack = {});
  /// Sends a write when ready, or after the next hello; a write not yet acknowledged when the
  /// socket drops goes again after the next hello, so each is acknowledged once. Writes reach the
  /// server in the order they were made; while `kMaxWritesInFlight` requests wait for their
  /// answer, the next write waits for one.
  void sendWrite(const std::string& action, platform::foundation::Json body, Ack ack = {});
  /// The events of earlier messages were delivered: the messages waiting go on, from the next turn.
  void resume();

  /// The most messages handled in one turn once they waited.
  static constexpr std::size_t kMessagesPerTurn = 64;

 private:
  struct Request {
    std::string action;
    platform::foundation::Json body;
    Ack ack;
    bool reliable = false;
  };

  void connect();
  void opened();
  void received(std::string text);
  bool handleWaiting(std::size_t most);
  void postHandleWaiting();
  void read(std::string whole);
  void refused(const std::string& path);
  bool readNextSlice();
  void handleRead();
  bool discardSlicing();
  bool letGoLeftBehind();
  void checkUnanswered();
  void handleMessage(platform::foundation::Json& message);
  void handleControl(const platform::foundation::Json& control);
  void handleData(platform::foundation::Json& data);
  void socketEnded();
  void dropSocket();
  void settleIfStable(bool wasReady);
  void scheduleReconnect(double delay);
  void armHelloTimer();
  void transmit(Request request);
  void sendWaitingWrites();
  void sendText(const std::string& text);
  void armKeepalive(double delay);

  Endpoint endpoint_;
  TransportFactory transports_;
  Callbacks callbacks_;
  std::unique_ptr<Transport> transport_;
  std::string host_;
  std::string sessionId_;
  bool resumeSession_ = false;
  bool ready_ = false;
  bool shutDown_ = false;
  double readySince_ = 0;
  double backoff_ = kMinBackoffSeconds;
  // Whether a reset moved the client at once since a connection last lasted.
  bool movedAtOnce_ = false;
  double helloSeconds_;
  double lastSent_ = 0;
  runtime::Timer reconnectTimer_;
  runtime::Timer keepaliveTimer_;
  runtime::Timer helloTimer_;

  std::uint64_t nextRequestId_ = 1;
  std::map<std::uint64_t, Request> inFlight_;
  std::deque<Request> waitingWrites_;

  FrameAssembler frames_{Transport::kMaxMessageBytes};
  // A message not yet handled, or the path of a push refused for its length.
  struct Waiting {
    std::string text;
    bool refused = false;
  };
  // Messages not yet handled, oldest first, with their bytes, and the long one being read a
  // slice at a time; all of the current socket.
  std::deque<Waiting> waiting_;
  std::size_t waitingBytes_ = 0;
  std::optional<SlicedMessage> slicing_;
  // Long messages a dropped socket left half read, let go a slice a turn whatever comes next.
  std::deque<SlicedMessage> leftBehind_;
  bool readingPaused_ = false;
  // The work spread over turns. What is for the long message of a socket is cancelled when the
  // socket drops; a long message is read or let go a slice a turn (`SlicedMessage::kSliceBytes`
  // of text, `SlicedMessage::kDiscardValues` values).
  static constexpr std::size_t kSlicesPerTurn = 1;
  runtime::SlicedWork handling_{kMessagesPerTurn, [this](std::size_t most) { return handleWaiting(most); }};
  runtime::SlicedWork reading_{kSlicesPerTurn, [this](std::size_t) { return readNextSlice(); }};
  runtime::SlicedWork handlingRead_{1, [this](std::size_t) {
                                      handleRead();
                                      return false;
                                    }};
  runtime::SlicedWork discarding_{kSlicesPerTurn, [this](std::size_t) { return discardSlicing(); }};
  runtime::SlicedWork lettingGo_{kSlicesPerTurn, [this](std::size_t) { return letGoLeftBehind(); }};
  // Whether the server left too many requests unanswered, from the turn after a request.
  runtime::SlicedWork unansweredCheck_{1, [this](std::size_t) {
                                         checkUnanswered();
                                         return false;
                                       }};
  // Expires with the connection: code that ran callbacks checks it before going on.
  runtime::LivenessToken alive_;
};

}  // namespace platform::database
