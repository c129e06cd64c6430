#include "Platform/Net/ImageDecodeQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/WorkerThread.h"

namespace platform::net {

namespace {
constexpr int kWorkerNice = 10;
}  // namespace

ImageDecodeQueue::ImageDecodeQueue(HandBack handBack) : handBack_(handBack) {}

ImageDecodeQueue::~ImageDecodeQueue() {
  *alive_ = false;
  std::deque<Queued> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(queued_);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool ImageDecodeQueue::submit(Job job) {
  if (!worker_.joinable()) {
    std::optional<std::thread> started = runtime::startWorkerThread("Image decoding", [this] { work(); });
    if (!started) return false;
    worker_ = std::move(*started);
  }
  Queued queued{std::move(job), runtime::RunLoop::service().shared()};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(std::move(queued));
  }
  wake_.notify_one();
  return true;
}

void ImageDecodeQueue::work() {
  // Below the main thread: where the processors are busy, the main loop's turns go first and the
  // pictures wait (best effort: a refusal leaves the worker as it is).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    Queued queued = std::move(queued_.front());
    queued_.pop_front();
    running_ = true;
    lock.unlock();
    std::function<void()> step = queued.job();
    queued.job = nullptr;
    lock.lock();
    running_ = false;
    if (step && !stopping_) {
      step = [alive = alive_, step = std::move(step)] {
        if (*alive) step();
      };
      if (handBack_ == HandBack::fromWorker) {
        queued.loop->post(std::move(step));
      } else {
        done_.push_back(Done{std::move(step), queued.loop});
      }
    }
    // The loop reference goes outside the lock: it may be the last one.
    lock.unlock();
    queued.loop.reset();
    lock.lock();
    if (queued_.empty()) idle_.notify_all();
  }
}

void ImageDecodeQueue::waitUntilIdle() {
  std::deque<Done> done;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queued_.empty() && !running_; });
    done.swap(done_);
  }
  for (Done& finished : done) finished.loop->post(std::move(finished.step));
}

}  // namespace platform::net
