#include "Platform/Database/Connection.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/JsonParse.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ReleaseOnNextTurn.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::database {
namespace {

using runtime::Log;
using runtime::RunLoop;

std::string dumpJson(const platform::foundation::Json& value) {
  return value.dump(-1, ' ', false, platform::foundation::Json::error_handler_t::replace);
}

// Cuts UTF-8 text into pieces of at most `limit` bytes without splitting a character.
std::vector<std::string> pieces(const std::string& text, std::size_t limit) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = foundation::utf8::boundaryAtOrBefore(text, start + limit);
    if (end <= start) end = std::min(start + limit, text.size());
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

std::string textOf(const platform::foundation::Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// What the server sent, for a console line: a text as it is, anything else as JSON; on one line
// and bounded (`oneLineText`).
std::string shown(const platform::foundation::Json& value) {
  return foundation::oneLineText(value.is_string() ? value.get_ref<const std::string&>() : dumpJson(value));
}

// The console line of a message refused for its nesting or values.
std::optional<std::string> boundsLine(foundation::JsonBoundsProblem problem) {
  switch (problem) {
    case foundation::JsonBoundsProblem::tooDeep:
      return "Database: refused a message from the server nested deeper than " +
             std::to_string(foundation::kMaxJsonDepth) + " levels";
    case foundation::JsonBoundsProblem::tooManyValues:
      return "Database: refused a message from the server with more than " +
             std::to_string(Transport::kMaxMessageValues) + " values";
    case foundation::JsonBoundsProblem::none:
      break;
  }
  return std::nullopt;
}

// Seconds as a console line shows them: "30", "0.5".
std::string secondsText(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

Connection::Connection(Endpoint endpoint, TransportFactory transports, Callbacks callbacks, double helloSeconds)
    : endpoint_(std::move(endpoint)),
      transports_(std::move(transports)),
      callbacks_(std::move(callbacks)),
      helloSeconds_(helloSeconds) {}

Connection::~Connection() {
  reconnectTimer_.cancel();
  keepaliveTimer_.cancel();
  helloTimer_.cancel();
  if (transport_) transport_->close();
}

void Connection::start() {
  host_ = endpoint_.host;
  connect();
}

void Connection::connect() {
  if (shutDown_ || transport_) return;
  Transport::Handlers handlers;
  handlers.opened = [this] {
    lastSent_ = RunLoop::main().now();
    armHelloTimer();
  };
  handlers.received = [this](std::string text) { received(std::move(text)); };
  handlers.closed = [this] { socketEnded(); };
  transport_ =
      transports_(endpoint_.socketUrl(host_, resumeSession_ ? sessionId_ : std::string()), std::move(handlers));
}

void Connection::received(std::string text) {
  auto framed = frames_.add(std::move(text));
  if (framed.refused && !framed.refusedPath) {
    // What the client missed with it cannot be told (nor, at times, where its pieces end): the
    // socket goes, as after any loss.
    Log::line(Transport::tooLongLine());
    socketEnded();
    return;
  }
  if (!framed.message && !framed.refused) return;
  // A refused push waits in its turn, its path in place of its text.
  std::string& whole = framed.refused ? *framed.refusedPath : *framed.message;
  waitingBytes_ += whole.size();
  waiting_.push_back({std::move(whole), framed.refused});
  // Past the bound the server is made to wait: what it sends stays in the system's buffers.
  if (waitingBytes_ > kMaxWaitingBytes && !readingPaused_) {
    readingPaused_ = true;
    transport_->pauseReading();
  }
  handling_.runNow();
}

// Handles up to `most` of the messages that wait, in order, unless a long one is being read or
// the events of earlier ones are still to go; true when some are left for the next turn.
bool Connection::handleWaiting(std::size_t most) {
  const auto alive = alive_.watch();
  for (std::size_t handled = 0; !waiting_.empty() && !slicing_; ++handled) {
    if (callbacks_.busy && callbacks_.busy()) return false;  // resume() goes on
    if (handled == most) return true;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    waitingBytes_ -= next.text.size();
    if (readingPaused_ && waitingBytes_ <= kMaxWaitingBytes / 2) {
      readingPaused_ = false;
      transport_->resumeReading();
    }
    if (next.refused) {
      refused(next.text);
    } else {
      read(std::move(next.text));
    }
    if (!alive.isAlive()) return false;  // a callback let the client go
  }
  return false;
}

void Connection::postHandleWaiting() {
  if (!waiting_.empty()) handling_.schedule();
}

void Connection::resume() {
  if (!slicing_) postHandleWaiting();
}

void Connection::read(std::string whole) {
  if (auto sliced = SlicedMessage::start(whole)) {
    slicing_ = std::move(sliced);
    reading_.runNow();
    return;
  }
  if (auto line = boundsLine(foundation::jsonBoundsProblem(whole, Transport::kMaxMessageValues))) {
    Log::line(*line);
    return;
  }
  auto message = platform::foundation::parseJson(whole);
  if (message.is_discarded() || !message.is_object()) {
    Log::line("Database: unreadable message from the server: " + foundation::oneLineText(whole));
    return;
  }
  handleMessage(message);
}

// Reads one slice of the long message; true while more is to read. The messages after it go once
// it was handled.
bool Connection::readNextSlice() {
  if (!slicing_) return false;
  switch (slicing_->readSlice()) {
    case SlicedMessage::Progress::more:
      return true;
    case SlicedMessage::Progress::unreadable:
      Log::line("Database: unreadable message from the server: " + foundation::oneLineText(slicing_->text()));
      discarding_.runNow();
      return false;
    case SlicedMessage::Progress::tooDeep:
      Log::line(*boundsLine(foundation::JsonBoundsProblem::tooDeep));
      discarding_.runNow();
      return false;
    case SlicedMessage::Progress::tooManyValues:
      Log::line(*boundsLine(foundation::JsonBoundsProblem::tooManyValues));
      discarding_.runNow();
      return false;
    case SlicedMessage::Progress::numberTooLong:
      Log::line("Database: refused a message from the server holding a number longer than " +
                std::to_string(SlicedMessage::kMaxNumberBytes) + " bytes");
      discarding_.runNow();
      return false;
    case SlicedMessage::Progress::done:
      // Read, it is handled on the next turn: the reading of its last slice and the work it brings
      // do not add up in one turn. The messages after it wait till then.
      handlingRead_.schedule();
      return false;
  }
  postHandleWaiting();
  return false;
}

void Connection::handleRead() {
  if (!slicing_) return;
  const auto alive = alive_.watch();
  auto message = slicing_->take();
  slicing_.reset();
  handleMessage(message);
  if (alive.isAlive()) postHandleWaiting();
}

// Lets go of a slice of what a refused long message made (it may hold two million values); true
// while some is left. The messages after it wait till then.
bool Connection::discardSlicing() {
  if (!slicing_) return false;
  if (!slicing_->discardSlice()) return true;
  slicing_.reset();
  postHandleWaiting();
  return false;
}

bool Connection::letGoLeftBehind() {
  if (leftBehind_.empty()) return false;
  if (leftBehind_.front().discardSlice()) leftBehind_.pop_front();
  return !leftBehind_.empty();
}

// A push refused for its length, in its turn among the messages.
void Connection::refused(const std::string& path) {
  if (callbacks_.refusedPush) {
    callbacks_.refusedPush(path);
  } else {
    Log::line(Transport::tooLongLine());
  }
}

void Connection::handleMessage(platform::foundation::Json& message) {
  auto type = message.find("t");
  auto body = message.find("d");
  if (type == message.end() || body == message.end() || !body->is_object()) {
    Log::line("Database: unexpected message from the server: " + shown(message));
    return;
  }
  if (*type == "c") {
    handleControl(*body);
  } else if (*type == "d") {
    handleData(*body);
  } else {
    Log::line("Database: unexpected message from the server: " + shown(message));
  }
}

void Connection::handleControl(const platform::foundation::Json& control) {
  const std::string type = textOf(control.value("t", platform::foundation::Json()));
  const platform::foundation::Json payload = control.value("d", platform::foundation::Json());
  if (type == "h") {
    if (ready_) {
      // A server does not greet one connection twice: each hello would send every listen again.
      Log::line("Database: the server sent a second hello on one connection; dropping the connection");
      socketEnded();
      return;
    }
    std::string host = payload.is_object() ? textOf(payload.value("h", platform::foundation::Json())) : std::string();
    if (Endpoint::isUsableHost(host)) {
      host_ = host;
    } else if (!host.empty()) {
      Log::line("Database: ignoring the host named in the server's hello: " + foundation::oneLineText(host));
    }
    sessionId_ = payload.is_object() ? textOf(payload.value("s", platform::foundation::Json())) : std::string();
    resumeSession_ = false;
    helloTimer_.cancel();
    ready_ = true;
    readySince_ = RunLoop::main().now();
    armKeepalive(kKeepaliveSeconds);
    const auto alive = alive_.watch();
    if (callbacks_.ready) callbacks_.ready();
    if (!alive.isAlive()) return;  // a callback let the client go
    sendWaitingWrites();
  } else if (type == "r") {
    std::string host = textOf(payload);
    if (!Endpoint::isUsableHost(host)) {
      Log::line("Database: ignoring a reset to an unusable host: " + foundation::oneLineText(host));
      return;
    }
    const bool wasReady = ready_;
    settleIfStable(wasReady);
    // One move to a new host goes at once; every other reset waits like a drop.
    const bool moveAtOnce = host != host_ && !movedAtOnce_;
    host_ = host;
    resumeSession_ = true;
    if (!moveAtOnce) {
      socketEnded();
      return;
    }
    movedAtOnce_ = true;
    dropSocket();
    const auto alive = alive_.watch();
    if (wasReady && callbacks_.lost) callbacks_.lost();
    if (alive.isAlive()) connect();
  } else if (type == "s") {
    Log::line("Database: the server shut the connection down: " + shown(payload));
    shutDown_ = true;
    bool wasReady = ready_;
    dropSocket();
    if (wasReady && callbacks_.lost) callbacks_.lost();
  } else if (type == "e") {
    Log::line("Database: server error: " + shown(payload));
  } else {
    Log::line("Database: unexpected control message: " + shown(control));
  }
}

void Connection::handleData(platform::foundation::Json& data) {
  auto requestId = data.find("r");
  if (requestId != data.end()) {
    if (!requestId->is_number_unsigned() && !requestId->is_number_integer()) return;
    auto found = inFlight_.find(requestId->get<std::uint64_t>());
    if (found == inFlight_.end()) return;
    Request request = std::move(found->second);
    inFlight_.erase(found);
    const platform::foundation::Json body = data.value("b", platform::foundation::Json::object());
    std::string status = body.is_object() ? textOf(body.value("s", platform::foundation::Json())) : std::string();
    platform::foundation::Json result = body.is_object() ? body.value("d", platform::foundation::Json()) : platform::foundation::Json();
    if (status != "ok" && !request.ack) {
      Log::line("Database: request " + request.action + " " +
                foundation::oneLineText(textOf(request.body.value("p", platform::foundation::Json()))) +
                " failed: " + foundation::oneLineText(status));
    }
    const auto alive = alive_.watch();
    if (request.ack) request.ack(status, result);
    if (alive.isAlive()) sendWaitingWrites();
    return;
  }
  auto action = data.find("a");
  if (action == data.end() || !action->is_string()) return;
  auto body = data.find("b");
  if (body == data.end() || !callbacks_.pushed) return;
  callbacks_.pushed(action->get<std::string>(), *body);
}

void Connection::socketEnded() {
  bool wasReady = ready_;
  dropSocket();
  if (!shutDown_) {
    settleIfStable(wasReady);
    scheduleReconnect(backoff_);
    backoff_ = std::min(backoff_ * kBackoffFactor, kMaxBackoffSeconds);
  }
  if (wasReady && callbacks_.lost) callbacks_.lost();
}

// A connection that lasted starts the backoff over, and a reset may move the client at once again.
void Connection::settleIfStable(bool wasReady) {
  if (!wasReady || RunLoop::main().now() - readySince_ < kStableSeconds) return;
  backoff_ = kMinBackoffSeconds;
  movedAtOnce_ = false;
}

void Connection::dropSocket() {
  ready_ = false;
  keepaliveTimer_.cancel();
  helloTimer_.cancel();
  frames_.reset();
  // What the socket brought and the client has not read yet goes with it: the next connection's
  // messages tell the client what holds then.
  reading_.cancel();
  handlingRead_.cancel();
  discarding_.cancel();
  waiting_.clear();
  waitingBytes_ = 0;
  if (slicing_) {
    // It may hold two million values: too many to let go in this turn.
    leftBehind_.push_back(std::move(*slicing_));
    slicing_.reset();
    if (leftBehind_.size() == 1) lettingGo_.runNow();
  }
  readingPaused_ = false;
  if (transport_) {
    transport_->close();
    // The transport may be the caller (its closed handler): let it go once the loop is back.
    runtime::releaseOnNextTurn(std::shared_ptr<Transport>(std::move(transport_)));
  }
  // Writes not yet acknowledged go again, first and in their order, after the next hello.
  std::vector<Request> resend;
  for (auto& [id, request] : inFlight_) {
    if (request.reliable) resend.push_back(std::move(request));
  }
  inFlight_.clear();
  waitingWrites_.insert(waitingWrites_.begin(), std::make_move_iterator(resend.begin()),
                        std::make_move_iterator(resend.end()));
}

void Connection::scheduleReconnect(double delay) {
  reconnectTimer_.cancel();
  reconnectTimer_ = RunLoop::main().schedule(delay, false, [this] { connect(); });
}

// The opening of the socket is timed by its transport; the hello after it, here.
void Connection::armHelloTimer() {
  helloTimer_.cancel();
  helloTimer_ = RunLoop::main().schedule(helloSeconds_, false, [this] {
    if (ready_ || !transport_) return;
    Log::line("Database: connection failed: no hello within " + secondsText(helloSeconds_) + " s");
    socketEnded();
  });
}

void Connection::send(const std::string& action, platform::foundation::Json body, Ack ack) {
  if (!ready_) return;
  transmit(Request{action, std::move(body), std::move(ack), false});
}

void Connection::sendWrite(const std::string& action, platform::foundation::Json body, Ack ack) {
  Request request{action, std::move(body), std::move(ack), true};
  // Behind writes still waiting (for this hello, one made in a ready callback, or for answers), so
  // order holds.
  waitingWrites_.push_back(std::move(request));
  sendWaitingWrites();
}

// Sends the writes that wait, in order, while the socket is ready and fewer than
// `kMaxWritesInFlight` requests wait for their answer.
void Connection::sendWaitingWrites() {
  while (ready_ && !waitingWrites_.empty() && inFlight_.size() < kMaxWritesInFlight) {
    Request request = std::move(waitingWrites_.front());
    waitingWrites_.pop_front();
    transmit(std::move(request));
  }
}

void Connection::transmit(Request request) {
  std::uint64_t id = nextRequestId_++;
  platform::foundation::Json message = {{"t", "d"}, {"d", {{"r", id}, {"a", request.action}, {"b", request.body}}}};
  inFlight_.emplace(id, std::move(request));
  sendText(dumpJson(message));
  // A server that leaves this many requests unanswered is dropped like one that stops reading;
  // from the next turn, as the caller may be anywhere.
  if (inFlight_.size() > kMaxUnanswered) unansweredCheck_.schedule();
}

void Connection::checkUnanswered() {
  if (inFlight_.size() <= kMaxUnanswered || !transport_) return;
  Log::line("Database: the server left more than " + std::to_string(kMaxUnanswered) +
            " requests unanswered; dropping the connection");
  socketEnded();
}

void Connection::sendText(const std::string& text) {
  if (!transport_) return;
  lastSent_ = RunLoop::main().now();
  if (text.size() <= kMaxFrameBytes) {
    transport_->send(text);
    return;
  }
  auto parts = pieces(text, kMaxFrameBytes);
  transport_->send(std::to_string(parts.size()));
  for (const auto& part : parts) transport_->send(part);
}

void Connection::armKeepalive(double delay) {
  keepaliveTimer_.cancel();
  keepaliveTimer_ = RunLoop::main().schedule(delay, false, [this] {
    if (!ready_) return;
    double quiet = RunLoop::main().now() - lastSent_;
    if (quiet + 1e-9 >= kKeepaliveSeconds) {
      sendText("0");
      armKeepalive(kKeepaliveSeconds);
    } else {
      armKeepalive(kKeepaliveSeconds - quiet);
    }
  });
}

}  // namespace platform::database
