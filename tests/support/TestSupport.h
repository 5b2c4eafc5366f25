// Helpers shared by the test programs: a queue on its own thread that plays the UI thread, and waits
// with a real-time safety bound (a hang fails the test instead of blocking CI).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/async/Async.h"
#include "platform/async/DispatcherQueue.h"
#include "support/HangBound.h"

namespace testing_support {

// A dispatcher queue with its loop on a dedicated thread.
class QueueThread {
 public:
  QueueThread() : controller_(pal::DispatcherQueueController::CreateOnDedicatedThread()) {}
  ~QueueThread() { Shutdown(); }

  std::shared_ptr<pal::DispatcherQueue> Queue() const { return controller_->DispatcherQueue(); }

  // Runs fn on the queue's thread and waits for it.
  template <typename F>
  auto Run(F&& fn) -> decltype(fn()) {
    std::packaged_task<decltype(fn())()> task(std::forward<F>(fn));
    auto result = task.get_future();
    Queue()->TryEnqueue([&task] { task(); });
    return result.get();
  }

  void Shutdown() {
    if (controller_) {
      controller_->ShutdownQueueAsync().get();
      controller_.reset();
    }
  }

 private:
  std::shared_ptr<pal::DispatcherQueueController> controller_;
};

// Waits for a future, for at most a real-time bound that only a hang reaches.
template <typename T>
bool Ready(std::future<T>& f, std::chrono::seconds bound = kHangBound) {
  return f.wait_for(bound) == std::future_status::ready;
}

// Polls a condition that another thread makes true (a pool thread letting go of a frame, a process's
// write landing) until it holds or the real-time bound passes; answers whether it held.
template <typename Condition>
bool Eventually(Condition&& holds, std::chrono::milliseconds bound = kHangBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testing_support
