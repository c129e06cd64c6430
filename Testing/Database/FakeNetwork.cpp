#include "Testing/Database/FakeNetwork.h"

#include <utility>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::database {
namespace {

class FakeTransport final : public Transport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeSocket> socket) : socket_(std::move(socket)) {}
  ~FakeTransport() override { close(); }
  void send(const std::string& text) override {
    if (socket_ && socket_->isLive()) socket_->clientSent(text);
  }
  void close() override {
    if (socket_) socket_->clientClosed();
    socket_.reset();
  }
  void pauseReading() override {
    if (socket_) socket_->clientSetReading(false);
  }
  void resumeReading() override {
    if (socket_) socket_->clientSetReading(true);
  }

 private:
  std::shared_ptr<FakeSocket> socket_;
};

}  // namespace

void FakeSocket::clientSent(const std::string& text) {
  sent_.push_back(text);
  if (sentHook_) sentHook_(text);
}

void FakeSocket::clientClosed() {
  if (closedByClient_) return;
  closedByClient_ = true;
  auto hook = std::move(closedHook_);
  if (hook && !ended_) hook();
}

void FakeSocket::clientSetReading(bool reading) {
  reading_ = reading;
  if (!reading_ || held_.empty() || releasePosted_) return;
  releasePosted_ = true;
  runtime::RunLoop::main().post([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->releasePosted_ = false;
    while (self->reading_ && !self->held_.empty() && self->isLive()) {
      std::string text = std::move(self->held_.front());
      self->held_.pop_front();
      if (self->handlers_.received) self->handlers_.received(std::move(text));
    }
  });
}

void FakeSocket::accept() {
  if (isLive() && handlers_.opened) handlers_.opened();
}

void FakeSocket::deliver(const std::string& text) {
  if (!isLive()) return;
  if (text.size() > Transport::kMaxMessageBytes) {
    runtime::Log::line(Transport::tooLongLine());
    end();
    return;
  }
  if (!reading_ || !held_.empty()) {
    held_.push_back(text);
    return;
  }
  if (handlers_.received) handlers_.received(text);
}

void FakeSocket::end() {
  if (!isLive()) return;
  ended_ = true;
  auto closed = std::move(handlers_.closed);
  handlers_ = {};
  if (closed) closed();
}

TransportFactory FakeNetwork::factory() {
  return [this](const std::string& url, Transport::Handlers handlers) -> std::unique_ptr<Transport> {
    auto socket = std::make_shared<FakeSocket>(url, std::move(handlers));
    sockets_.push_back(socket);
    if (newSocketHook_) newSocketHook_(socket);
    return std::make_unique<FakeTransport>(socket);
  };
}

}  // namespace platform::database
