/*
 * Runs queued work on the detached threads of one pool that is created on first use and grows on
 * demand. Submit queues an item and either wakes a waiting thread or starts a new one, and each
 * thread loops forever taking items from the shared queue. A thread-local flag marks pool threads
 * for RunHereOrSubmit.
 */
#include "platform/async/ThreadPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pal {
namespace {

thread_local bool t_isPoolThread = false;

class Pool {
 public:
  void Submit(ThreadPool::WorkItem work) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(work));
    // A thread starts only when queued items outnumber idle threads: with 2 queued and 1 idle, one
    // more starts. Once 64 threads exist, items simply wait in the queue.
    if (queue_.size() > static_cast<std::size_t>(idle_) && threads_ < kMaxThreads) {
      ++threads_;
      std::thread([this] { Run(); }).detach();
    } else {
      cv_.notify_one();
    }
  }

 private:
  static constexpr int kMaxThreads = 64;

  void Run() {
    t_isPoolThread = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // captures die on the pool thread, before the next wait
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<ThreadPool::WorkItem> queue_;  // guarded by mutex_
  int idle_ = 0;                            // guarded by mutex_
  int threads_ = 0;                         // guarded by mutex_
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: its threads outlive static destruction
  return *pool;
}

}  // namespace

void ThreadPool::Submit(WorkItem work) { ThePool().Submit(std::move(work)); }
bool ThreadPool::IsPoolThread() { return t_isPoolThread; }

void ThreadPool::RunHereOrSubmit(WorkItem work) {
  if (IsPoolThread())
    work();
  else
    Submit(std::move(work));
}

}  // namespace pal
