#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that runs the jobs posted to it one after another, in the order posted: one device's
// requests, served apart from every other device's and in the order the device receives them.
class SerialWorker {
 public:
  SerialWorker();
  // Stops as Stop() does.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `job`; once the worker has stopped, runs it at once on the caller's thread instead.
  void Post(std::function<void()> job);
  // Runs the jobs already queued, then ends the thread and waits for it.
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};
