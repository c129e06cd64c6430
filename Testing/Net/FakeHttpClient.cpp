#include "Testing/Net/FakeHttpClient.h"

#include <algorithm>
#include <utility>

#include "Platform/Net/CompletingHttpTask.h"
#include "Platform/Net/HttpUrl.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

class FakeHttpClient::Task final : public CompletingHttpTask, public std::enable_shared_from_this<Task> {
 public:
  using CompletingHttpTask::CompletingHttpTask;
  /// A held request ends at the cancel itself or at its deadline; others end when their posted
  /// answer runs.
  bool held = false;
  runtime::Timer deadline;

  void finishLater(HttpResult result) {
    runtime::RunLoop::main().post([self = shared_from_this(), result = std::move(result)] { self->finish(result); });
  }

 private:
  void onCancel() override {
    if (!held) return;
    deadline.cancel();
    finishLater(HttpResult{});
  }
};

FakeHttpClient::Reply FakeHttpClient::Reply::status(int statusCode, std::string body) {
  return Reply{Kind::response, statusCode, std::move(body)};
}
FakeHttpClient::Reply FakeHttpClient::Reply::noResponse(std::string why) {
  return Reply{Kind::noResponse, 0, std::move(why)};
}
FakeHttpClient::Reply FakeHttpClient::Reply::hold() { return Reply{Kind::hold, 0, {}}; }

void FakeHttpClient::script(const std::string& url, std::vector<Reply> replies) { scripts_[url] = std::move(replies); }

std::shared_ptr<HttpTask> FakeHttpClient::send(HttpRequest request, Completion completion) {
  auto task = std::make_shared<Task>(std::move(completion));
  requests_.push_back(request);
  if (auto problem = httpUrlProblem(request.url)) {
    task->finishLater(HttpResult::withoutResponse(HttpFailure::invalidUrl, *problem));
    return task;
  }
  Reply reply = Reply::noResponse();
  if (auto it = scripts_.find(request.url); it != scripts_.end() && !it->second.empty()) {
    reply = it->second.front();
    if (it->second.size() > 1) it->second.erase(it->second.begin());
  }
  deliver(task, request, reply);
  return task;
}

void FakeHttpClient::deliver(const std::shared_ptr<Task>& task, const HttpRequest& request, const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::response:
      task->finishLater(HttpResult::fromResponse(reply.statusCode, reply.body, request));
      break;
    case Reply::Kind::noResponse:
      task->finishLater(HttpResult::withoutResponse(
          HttpFailure::transport, reply.body.empty() ? "no response from " + request.url : reply.body));
      break;
    case Reply::Kind::hold:
      task->held = true;
      held_.push_back({task, request});
      task->deadline = runtime::RunLoop::main().schedule(
          request.deadlineSeconds, false, [weak = std::weak_ptr<Task>(task), url = request.url] {
            auto task = weak.lock();
            if (!task || !task->held) return;
            task->held = false;
            task->finish(HttpResult::withoutResponse(HttpFailure::transport, "no complete response from " + url));
          });
      break;
  }
}

std::vector<std::string> FakeHttpClient::heldUrls() const {
  std::vector<std::string> urls;
  for (const auto& held : held_) {
    if (!held.task->isFinished() && !held.task->isCancelled()) urls.push_back(held.request.url);
  }
  return urls;
}

bool FakeHttpClient::completeHeld(const std::string& url, const Reply& reply) {
  std::erase_if(held_, [](const Held& held) { return held.task->isFinished() || held.task->isCancelled(); });
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& held) { return held.request.url == url; });
  if (it == held_.end()) return false;
  Held held = std::move(*it);
  held_.erase(it);
  held.task->held = false;
  held.task->deadline.cancel();
  deliver(held.task, held.request, reply.kind == Reply::Kind::hold ? Reply::noResponse() : reply);
  return true;
}

}  // namespace platform::net
