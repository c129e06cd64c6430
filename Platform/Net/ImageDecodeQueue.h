#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::runtime {
class RunLoop;
}

namespace platform::net {

/// Runs the image loader's decoding off the main loop, on a worker thread of its own.
///
/// Jobs run one at a time, in the order they were submitted, never inside `submit`; the step a
/// job returns runs later on the main run loop (the loop that was the main one when the job was
/// submitted), in the order the jobs ran. One job at a time bounds the memory decoding takes to
/// that of one picture. The worker runs at a lower priority than the main thread; it starts with
/// the first job (and again with the next job after the system refused it a thread). Made, used
/// and destroyed on the main thread.
///
/// How a step reaches the main loop:
/// - `HandBack::fromWorker` (the default): the worker posts it as soon as the job ends, so the
///   main loop must take posts from other threads (GLibRunLoop does);
/// - `HandBack::onWait` (tests on a ManualRunLoop, which takes posts from its own thread only):
///   steps wait until `waitUntilIdle` posts them, from the main thread.
class ImageDecodeQueue {
 public:
  /// Runs on the worker; returns the step to run on the main loop (may be empty).
  using Job = std::function<std::function<void()>()>;
  enum class HandBack { fromWorker, onWait };

  explicit ImageDecodeQueue(HandBack handBack = HandBack::fromWorker);
  /// Drops the jobs that have not started and waits for the one running (at most one picture's
  /// decoding); no step runs afterwards, not even one the worker posted before.
  ~ImageDecodeQueue();
  ImageDecodeQueue(const ImageDecodeQueue&) = delete;
  ImageDecodeQueue& operator=(const ImageDecodeQueue&) = delete;

  /// Queues `job`. False when the worker is not running and the system refuses it a thread: the
  /// job is dropped then, here, and one console line says so
  /// ("Image decoding: could not start a thread: <reason>"), once until a decoding thread starts
  /// again (WorkerThread.h); the caller fails its picture.
  [[nodiscard]] bool submit(Job job);
  /// Blocks until every job submitted has run, then (`HandBack::onWait`) posts their steps to the
  /// main loop in order. Returns at once when nothing is queued.
  void waitUntilIdle();

 private:
  struct Queued {
    Job job;
    std::shared_ptr<runtime::RunLoop> loop;
  };
  struct Done {
    std::function<void()> step;
    std::shared_ptr<runtime::RunLoop> loop;
  };
  void work();

  HandBack handBack_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Queued> queued_;
  std::deque<Done> done_;  // HandBack::onWait: steps not posted yet
  bool running_ = false;   // a job is running
  bool stopping_ = false;
  // Read and cleared on the main thread only: a step posted before the queue went checks it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread worker_;
};

}  // namespace platform::net
