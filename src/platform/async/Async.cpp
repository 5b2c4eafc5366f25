/*
 * Implements the out-of-line parts of the coroutine layer. An awaiting coroutine resumes in the
 * context it captured, which is its thread's dispatcher queue or, with none, the thread pool.
 * Completed handlers share the continuation slot that co_await uses, and completed or failed
 * actions are built by finishing a pending one at once. The event object waits on a condition
 * variable against the process clock.
 */
#include "platform/async/Async.h"

namespace pal {

namespace detail {

// A null context means the wait began on a thread without a queue. On the owning thread the
// coroutine resumes inline, with no queue round trip.
void ResumeInContext(const std::shared_ptr<DispatcherQueue>& context, std::coroutine_handle<> h, HRESULT* error) {
  if (!context) {
    ThreadPool::RunHereOrSubmit([h] { h.resume(); });
    return;
  }
  if (context->HasThreadAccess()) {
    h.resume();
    return;
  }
  // A refusal destroys the item here, which resumes the coroutine with ERROR_NO_TASK_QUEUE.
  context->TryEnqueue(ResumeItem(h, error, nullptr));
}

}  // namespace detail

void IAsyncAction::Completed(std::function<void(IAsyncAction, AsyncStatus)> handler) const {
  auto action = *this;
  auto run = [handler, action](AsyncStatus status) { handler(action, status); };
  // SetContinuation answers false when the action has already finished; the handler then runs
  // here, on the caller's thread, with the final status.
  if (!state_->SetContinuation(run)) run(state_->Status());
}

std::pair<IAsyncAction, AsyncCompleter<void>> MakePendingAction() {
  auto state = std::make_shared<detail::AsyncState<void>>();
  return {IAsyncAction(state), AsyncCompleter<void>(state)};
}

IAsyncAction MakeCompletedAction() {
  auto [action, completer] = MakePendingAction();
  completer.Complete();
  return action;
}

IAsyncAction MakeFailedAction(HRESULT hr) {
  auto [action, completer] = MakePendingAction();
  completer.Fail(hr);
  return action;
}

bool resume_foreground::await_suspend(std::coroutine_handle<> h) {
  // Set before enqueueing: once the queue accepts the item, its thread may resume the coroutine
  // and destroy this awaiter, so no member may be written after an accepted enqueue.
  queued_ = true;
  DispatcherQueue::Handler item(detail::ResumeItem(h, &error_, &disarmed_));
  if (queue_->TryEnqueueKeep(priority_, item)) return true;  // `this` may be gone already
  queued_ = false;
  // Disarming makes the item's destruction on the next line a no-op, so the coroutine is not
  // resumed twice. Returning false resumes it here with queued_ false.
  disarmed_ = true;
  item = nullptr;
  return false;
}

// The waker briefly takes mutex_ before notifying, so a waiter that has checked the deadline but
// not yet blocked cannot miss the wake-up.
Win32Event::Win32Event(bool manualReset, bool initialState)
    : manualReset_(manualReset), signalled_(initialState), waker_(std::make_unique<ClockWaker>([this] {
        { std::lock_guard lock(mutex_); }
        cv_.notify_all();
      })) {}

// The waker goes first, while the mutex and condition variable its callback uses still exist.
Win32Event::~Win32Event() { waker_.reset(); }

void Win32Event::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_all();
}

void Win32Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

DWORD Win32Event::Wait(DWORD timeoutMs) {
  std::unique_lock lock(mutex_);
  const bool forever = timeoutMs == INFINITE;
  const SteadyTime deadline =
      forever ? SteadyTime::max() : GetClock().SteadyNow() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (signalled_) {
      // An auto-reset event consumes the signal, so a single Set releases only one waiter.
      if (!manualReset_) signalled_ = false;
      return WAIT_OBJECT_0;
    }
    if (forever) {
      cv_.wait(lock);
      continue;
    }
    // The deadline is checked before every wait; with timeoutMs 0 and no signal, this returns
    // WAIT_TIMEOUT without blocking.
    if (GetClock().SteadyNow() >= deadline) return WAIT_TIMEOUT;
    GetClock().WaitUntil(cv_, lock, deadline);
  }
}

}  // namespace pal
