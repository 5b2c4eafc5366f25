// The dispatcher queue of a thread: prioritised work items, timers and the shutdown sequence with
// deferrals. A queue belongs to one thread (the UI thread, or a dedicated one); its loop blocks on a
// condition variable and never polls. TryEnqueue may be called from any thread; timers tick and
// shutdown events are raised on the queue's own thread.
//
// Shutdown: "shutdown starting" handlers run first and may take deferrals; the queue keeps running work
// and timers until every deferral is complete, then refuses new work, drops (destroys unrun) what is
// still queued, raises "shutdown completed" and its loop returns.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/async/Events.h"
#include "platform/async/UniqueFunction.h"
#include "platform/runtime/Clock.h"

namespace pal {

class IAsyncAction;
class DispatcherQueue;
class DispatcherQueueTimer;

enum class DispatcherQueuePriority : int { Low = -10, Normal = 0, High = 10 };

// One holder's share of a queue's shutdown; Complete is idempotent.
class DispatcherQueueDeferral {
 public:
  explicit DispatcherQueueDeferral(std::weak_ptr<DispatcherQueue> queue) : queue_(std::move(queue)) {}
  ~DispatcherQueueDeferral();
  void Complete();

 private:
  std::weak_ptr<DispatcherQueue> queue_;
  std::mutex mutex_;
  bool completed_ = false;  // guarded by mutex_
};

class DispatcherQueueShutdownStartingEventArgs {
 public:
  explicit DispatcherQueueShutdownStartingEventArgs(std::weak_ptr<DispatcherQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<DispatcherQueueDeferral> GetDeferral();

 private:
  std::weak_ptr<DispatcherQueue> queue_;
};

class DispatcherQueue : public std::enable_shared_from_this<DispatcherQueue> {
 public:
  using Handler = UniqueFunction<void()>;
  using ShutdownStartingHandler =
      std::function<void(std::shared_ptr<DispatcherQueue>, std::shared_ptr<DispatcherQueueShutdownStartingEventArgs>)>;
  using ShutdownCompletedHandler = std::function<void(std::shared_ptr<DispatcherQueue>, std::nullptr_t)>;

  // The queue of the calling thread, or null on a thread without one (thread-pool threads included).
  static std::shared_ptr<DispatcherQueue> GetForCurrentThread();

  bool TryEnqueue(Handler handler);
  // False when the queue has finished shutting down (or is finishing); the handler is then destroyed unrun.
  bool TryEnqueue(DispatcherQueuePriority priority, Handler handler);
  // As TryEnqueue, but a refused handler stays with the caller (moved from only when accepted).
  bool TryEnqueueKeep(DispatcherQueuePriority priority, Handler& handler);
  std::shared_ptr<DispatcherQueueTimer> CreateTimer();
  bool HasThreadAccess() const;

  // Runs the loop on the owning thread until the queue has shut down.
  void RunEventLoop();
  // Begins the shutdown sequence (from any thread).
  void EnqueueEventLoopExit();

  EventToken ShutdownStarting(ShutdownStartingHandler handler) { return shutdownStarting_.Add(std::move(handler)); }
  void ShutdownStarting(EventToken token) { shutdownStarting_.Remove(token); }
  EventToken FrameworkShutdownStarting(ShutdownStartingHandler handler) {
    return frameworkShutdownStarting_.Add(std::move(handler));
  }
  void FrameworkShutdownStarting(EventToken token) { frameworkShutdownStarting_.Remove(token); }
  EventToken ShutdownCompleted(ShutdownCompletedHandler handler) { return shutdownCompleted_.Add(std::move(handler)); }
  void ShutdownCompleted(EventToken token) { shutdownCompleted_.Remove(token); }
  EventToken FrameworkShutdownCompleted(ShutdownCompletedHandler handler) {
    return frameworkShutdownCompleted_.Add(std::move(handler));
  }
  void FrameworkShutdownCompleted(EventToken token) { frameworkShutdownCompleted_.Remove(token); }

  bool IsShutDown() const;

  // Use DispatcherQueueController to create queues.
  struct PrivateTag {};
  explicit DispatcherQueue(PrivateTag);
  ~DispatcherQueue();

 private:
  friend class DispatcherQueueDeferral;
  friend class DispatcherQueueShutdownStartingEventArgs;
  friend class DispatcherQueueTimer;
  friend class DispatcherQueueController;

  enum class State { Running, ShutdownRequested, ShuttingDown, ShutDown };
  struct TimerEntry {
    std::shared_ptr<DispatcherQueueTimer> timer;
    SteadyTime due;
  };

  void BindToCurrentThread();
  void AddDeferral();
  void ReleaseDeferral();
  bool PopWork(std::unique_lock<std::mutex>& lock, Handler& out);  // lock held
  void QueueDueTicks(SteadyTime now);                              // lock held
  void FinishShutdown(std::unique_lock<std::mutex>& lock);
  void Wake();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Handler> high_, normal_, low_;     // guarded by mutex_
  std::map<std::uint64_t, TimerEntry> timers_;  // running timers, guarded by mutex_
  std::uint64_t nextTimerId_ = 1;               // guarded by mutex_
  State state_ = State::Running;                // guarded by mutex_
  int pendingDeferrals_ = 0;                    // guarded by mutex_
  std::thread::id owner_;
  std::unique_ptr<ClockWaker> waker_;

  Event<std::shared_ptr<DispatcherQueue>, std::shared_ptr<DispatcherQueueShutdownStartingEventArgs>> shutdownStarting_,
      frameworkShutdownStarting_;
  Event<std::shared_ptr<DispatcherQueue>, std::nullptr_t> shutdownCompleted_, frameworkShutdownCompleted_;
};

// A timer of a queue; ticks are work items of that queue. Stop() before a queued tick runs means the
// tick runs with IsRunning() false, which is how a handler learns that someone else came first.
class DispatcherQueueTimer : public std::enable_shared_from_this<DispatcherQueueTimer> {
 public:
  using TickHandler = std::function<void(std::shared_ptr<DispatcherQueueTimer>, std::nullptr_t)>;

  TimeSpan Interval() const;
  void Interval(TimeSpan value);
  bool IsRepeating() const;
  void IsRepeating(bool value);
  bool IsRunning() const;
  void Start();
  void Stop();

  EventToken Tick(TickHandler handler) { return tick_.Add(std::move(handler)); }
  void Tick(EventToken token) { tick_.Remove(token); }

  struct PrivateTag {};
  DispatcherQueueTimer(PrivateTag, std::shared_ptr<DispatcherQueue> queue, std::uint64_t id)
      : queue_(std::move(queue)), id_(id) {}

 private:
  friend class DispatcherQueue;
  // The queue owns running timers; a timer keeps its queue alive so that Stop/Start stay valid.
  std::shared_ptr<DispatcherQueue> queue_;
  std::uint64_t id_;
  TimeSpan interval_{0};   // guarded by queue_->mutex_
  bool repeating_ = true;  // guarded by queue_->mutex_
  bool running_ = false;   // guarded by queue_->mutex_
  Event<std::shared_ptr<DispatcherQueueTimer>, std::nullptr_t> tick_;
};

class DispatcherQueueController {
 public:
  // A new thread with its own queue and loop.
  static std::shared_ptr<DispatcherQueueController> CreateOnDedicatedThread();
  // A queue for the calling thread, which then runs DispatcherQueue::RunEventLoop itself.
  static std::shared_ptr<DispatcherQueueController> CreateOnCurrentThread();

  std::shared_ptr<pal::DispatcherQueue> DispatcherQueue() const { return queue_; }
  // Completes when the queue has shut down (its "shutdown completed" handlers have run).
  IAsyncAction ShutdownQueueAsync();

  ~DispatcherQueueController();
  DispatcherQueueController(const DispatcherQueueController&) = delete;
  DispatcherQueueController& operator=(const DispatcherQueueController&) = delete;
  DispatcherQueueController() = default;

 private:
  std::shared_ptr<pal::DispatcherQueue> queue_;
  std::thread thread_;
};

}  // namespace pal
