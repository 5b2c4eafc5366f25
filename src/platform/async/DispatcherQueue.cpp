/*
 * Implements the per-thread dispatcher queue. Any thread pushes handlers into one of three
 * priority deques under mutex_ and notifies cv_. The owning thread's RunEventLoop turns due timers
 * into normal-priority tick items, runs work with the lock released, and sleeps until the next
 * timer is due or it is notified. Shutdown moves through Running, ShutdownRequested, ShuttingDown
 * and ShutDown: starting events hand out deferrals, and once the deferral count reaches zero,
 * queued work is destroyed unrun and completed events are raised. Controllers create and bind
 * queues and join dedicated threads.
 */
#include "platform/async/DispatcherQueue.h"

#include <algorithm>
#include <cassert>
#include <future>

#include "platform/async/Async.h"

namespace pal {
namespace {
// Weak, so the thread-local never keeps a queue alive; after the queue is destroyed,
// GetForCurrentThread yields null.
thread_local std::weak_ptr<DispatcherQueue> t_currentQueue;
}

// ---- deferrals -----------------------------------------------------------------------------------

DispatcherQueueDeferral::~DispatcherQueueDeferral() { Complete(); }

void DispatcherQueueDeferral::Complete() {
  {
    std::lock_guard lock(mutex_);
    // A deferral releases its count once, whether Complete is called explicitly, from the
    // destructor, or both.
    if (completed_) return;
    completed_ = true;
  }
  if (auto queue = queue_.lock()) queue->ReleaseDeferral();
}

std::shared_ptr<DispatcherQueueDeferral> DispatcherQueueShutdownStartingEventArgs::GetDeferral() {
  auto queue = queue_.lock();
  if (!queue) throw HResultError(RO_E_CLOSED);
  // The count rises before the deferral exists, and each deferral later gives back exactly one
  // through ReleaseDeferral.
  queue->AddDeferral();
  return std::make_shared<DispatcherQueueDeferral>(queue_);
}

// ---- queue ---------------------------------------------------------------------------------------

DispatcherQueue::DispatcherQueue(PrivateTag) : waker_(std::make_unique<ClockWaker>([this] { Wake(); })) {}

DispatcherQueue::~DispatcherQueue() = default;

std::shared_ptr<DispatcherQueue> DispatcherQueue::GetForCurrentThread() { return t_currentQueue.lock(); }

void DispatcherQueue::BindToCurrentThread() {
  // owner_ is what HasThreadAccess compares against, so this must run on the thread that will run
  // the loop.
  owner_ = std::this_thread::get_id();
  t_currentQueue = weak_from_this();
}

bool DispatcherQueue::HasThreadAccess() const { return std::this_thread::get_id() == owner_; }

bool DispatcherQueue::IsShutDown() const {
  std::lock_guard lock(mutex_);
  return state_ == State::ShutDown;
}

void DispatcherQueue::Wake() {
  { std::lock_guard lock(mutex_); }
  cv_.notify_all();
}

bool DispatcherQueue::TryEnqueue(Handler handler) {
  return TryEnqueue(DispatcherQueuePriority::Normal, std::move(handler));
}

bool DispatcherQueue::TryEnqueue(DispatcherQueuePriority priority, Handler handler) {
  // A refused handler dies here, outside the lock: its destructor may resume a coroutine.
  return TryEnqueueKeep(priority, handler);
}

bool DispatcherQueue::TryEnqueueKeep(DispatcherQueuePriority priority, Handler& handler) {
  {
    std::lock_guard lock(mutex_);
    // Only ShutDown refuses work; during ShuttingDown, work is still accepted so deferral holders
    // can finish.
    if (state_ == State::ShutDown) return false;
    switch (priority) {
      case DispatcherQueuePriority::High: high_.push_back(std::move(handler)); break;
      case DispatcherQueuePriority::Low: low_.push_back(std::move(handler)); break;
      default: normal_.push_back(std::move(handler)); break;
    }
  }
  cv_.notify_all();
  return true;
}

std::shared_ptr<DispatcherQueueTimer> DispatcherQueue::CreateTimer() {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextTimerId_++;
  }
  return std::make_shared<DispatcherQueueTimer>(DispatcherQueueTimer::PrivateTag{}, shared_from_this(), id);
}

void DispatcherQueue::EnqueueEventLoopExit() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Running) return;
    // Only a running queue starts shutdown; repeated calls are ignored.
    state_ = State::ShutdownRequested;
  }
  cv_.notify_all();
}

void DispatcherQueue::AddDeferral() {
  std::lock_guard lock(mutex_);
  ++pendingDeferrals_;
}

void DispatcherQueue::ReleaseDeferral() {
  {
    std::lock_guard lock(mutex_);
    --pendingDeferrals_;
  }
  // The loop wakes to re-check whether pendingDeferrals_ has reached zero.
  cv_.notify_all();
}

bool DispatcherQueue::PopWork(std::unique_lock<std::mutex>&, Handler& out) {
  // Strict priority: a low item runs only when the high and normal deques are both empty.
  for (auto* q : {&high_, &normal_, &low_}) {
    if (!q->empty()) {
      out = std::move(q->front());
      q->pop_front();
      return true;
    }
  }
  return false;
}

void DispatcherQueue::QueueDueTicks(SteadyTime now) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    auto& [id, entry] = *it;
    if (entry.due > now) {
      ++it;
      continue;
    }
    // The tick item holds the timer weakly; if the timer is gone by the time the item runs, it
    // does nothing.
    std::weak_ptr<DispatcherQueueTimer> weak = entry.timer;
    normal_.push_back([weak] {
      if (auto timer = weak.lock()) timer->tick_.Raise(timer, nullptr);
    });
    auto& timer = *entry.timer;
    if (timer.repeating_) {
      // The next due time counts from now, not from the missed due time, so late ticks do not pile
      // up. The clamp keeps a zero interval from spinning: interval 0 gives now + TimeSpan(1).
      entry.due = now + std::chrono::duration_cast<SteadyTime::duration>(std::max(timer.interval_, TimeSpan(1)));
      ++it;
    } else {
      timer.running_ = false;
      it = timers_.erase(it);
    }
  }
}

void DispatcherQueue::RunEventLoop() {
  assert(HasThreadAccess());
  std::unique_lock lock(mutex_);
  for (;;) {
    // The starting events are raised without the lock, framework handlers before public ones, each
    // with its own args object that can take deferrals.
    if (state_ == State::ShutdownRequested) {
      state_ = State::ShuttingDown;
      lock.unlock();
      auto self = shared_from_this();
      frameworkShutdownStarting_.Raise(self, std::make_shared<DispatcherQueueShutdownStartingEventArgs>(self));
      shutdownStarting_.Raise(self, std::make_shared<DispatcherQueueShutdownStartingEventArgs>(self));
      lock.lock();
      continue;
    }
    if (state_ == State::ShuttingDown && pendingDeferrals_ == 0) {
      FinishShutdown(lock);
      return;
    }
    const SteadyTime now = GetClock().SteadyNow();
    QueueDueTicks(now);
    Handler work;
    if (PopWork(lock, work)) {
      lock.unlock();
      work();
      // The handler is destroyed before relocking, because its destructor may resume a coroutine
      // that calls TryEnqueue on this mutex.
      work = nullptr;
      lock.lock();
      continue;
    }
    if (!timers_.empty()) {
      SteadyTime next = SteadyTime::max();
      for (auto& [id, entry] : timers_) next = std::min(next, entry.due);
      // Wait until the earliest timer is due; an enqueue, a timer Start or a shutdown request
      // wakes the loop sooner.
      GetClock().WaitUntil(cv_, lock, next);
    } else {
      cv_.wait(lock);
    }
  }
}

void DispatcherQueue::FinishShutdown(std::unique_lock<std::mutex>& lock) {
  // From here TryEnqueue refuses new work. Items and timers are moved out and destroyed only after
  // unlocking, since a dropped ResumeItem resumes its coroutine.
  state_ = State::ShutDown;
  std::deque<Handler> dropped;
  for (auto* q : {&high_, &normal_, &low_}) {
    for (auto& h : *q) dropped.push_back(std::move(h));
    q->clear();
  }
  std::map<std::uint64_t, TimerEntry> timers;
  timers.swap(timers_);
  for (auto& [id, entry] : timers) entry.timer->running_ = false;
  lock.unlock();
  dropped.clear();  // unrun work dies here, on the queue's thread
  timers.clear();
  auto self = shared_from_this();
  frameworkShutdownCompleted_.Raise(self, nullptr);
  shutdownCompleted_.Raise(self, nullptr);
}

// ---- timer ---------------------------------------------------------------------------------------

TimeSpan DispatcherQueueTimer::Interval() const {
  std::lock_guard lock(queue_->mutex_);
  return interval_;
}

void DispatcherQueueTimer::Interval(TimeSpan value) {
  std::lock_guard lock(queue_->mutex_);
  interval_ = value;
}

bool DispatcherQueueTimer::IsRepeating() const {
  std::lock_guard lock(queue_->mutex_);
  return repeating_;
}

void DispatcherQueueTimer::IsRepeating(bool value) {
  std::lock_guard lock(queue_->mutex_);
  repeating_ = value;
}

bool DispatcherQueueTimer::IsRunning() const {
  std::lock_guard lock(queue_->mutex_);
  return running_;
}

void DispatcherQueueTimer::Start() {
  {
    std::lock_guard lock(queue_->mutex_);
    // Start on a queue that has shut down is ignored. Otherwise the due time restarts from now,
    // even for a timer that is already running.
    if (queue_->state_ == DispatcherQueue::State::ShutDown) return;
    running_ = true;
    queue_->timers_[id_] = {shared_from_this(),
                            GetClock().SteadyNow() + std::chrono::duration_cast<SteadyTime::duration>(interval_)};
  }
  // Notify so the loop recomputes how long to sleep.
  queue_->cv_.notify_all();
}

void DispatcherQueueTimer::Stop() {
  // self is declared before the lock guard, so it is destroyed after the lock is released.
  std::shared_ptr<DispatcherQueueTimer> self;  // released outside the lock
  std::lock_guard lock(queue_->mutex_);
  running_ = false;
  if (auto it = queue_->timers_.find(id_); it != queue_->timers_.end()) {
    self = std::move(it->second.timer);
    queue_->timers_.erase(it);
  }
}

// ---- controller ----------------------------------------------------------------------------------

std::shared_ptr<DispatcherQueueController> DispatcherQueueController::CreateOnCurrentThread() {
  // A thread gets at most one queue. The caller must then run RunEventLoop itself.
  if (DispatcherQueue::GetForCurrentThread())
    throw HResultError(RPC_E_WRONG_THREAD, L"the thread already has a dispatcher queue");
  auto controller = std::make_shared<DispatcherQueueController>();
  controller->queue_ = std::make_shared<pal::DispatcherQueue>(pal::DispatcherQueue::PrivateTag{});
  controller->queue_->BindToCurrentThread();
  return controller;
}

std::shared_ptr<DispatcherQueueController> DispatcherQueueController::CreateOnDedicatedThread() {
  auto controller = std::make_shared<DispatcherQueueController>();
  auto queue = std::make_shared<pal::DispatcherQueue>(pal::DispatcherQueue::PrivateTag{});
  std::promise<void> bound;
  auto boundFuture = bound.get_future();
  controller->thread_ = std::thread([queue, &bound] {
    queue->BindToCurrentThread();
    bound.set_value();
    queue->RunEventLoop();
  });
  // Waiting here ensures owner_ and the thread-local are set before the controller is returned; it
  // also keeps bound, captured by reference, alive until set_value.
  boundFuture.wait();
  controller->queue_ = std::move(queue);
  return controller;
}

DispatcherQueueController::~DispatcherQueueController() {
  if (!thread_.joinable()) return;
  // A dedicated thread cannot join itself when its last controller reference drops on that thread,
  // so it is detached instead.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  // join returns only after the loop finishes, which waits for every outstanding deferral.
  queue_->EnqueueEventLoopExit();
  thread_.join();
}

IAsyncAction DispatcherQueueController::ShutdownQueueAsync() {
  auto [action, completer] = MakePendingAction();
  // The completer is shared so that the ShutdownCompleted handler can finish the action.
  auto done = std::make_shared<AsyncCompleter<void>>(std::move(completer));
  if (queue_->IsShutDown()) {
    done->Complete();
    return action;
  }
  auto token = MakeSharedEventToken();
  *token = queue_->ShutdownCompleted([done](auto&&, auto&&) { done->Complete(); });
  queue_->EnqueueEventLoopExit();
  return action;
}

}  // namespace pal
