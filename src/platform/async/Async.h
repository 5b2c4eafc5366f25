// Asynchronous operations with the platform's semantics, as C++20 coroutines.
//
// - A coroutine returning IAsyncAction / IAsyncOperation<T> starts at once, on the caller's thread, and
//   hands the operation back at its first real suspension.
// - co_await on an operation resumes in the context where the wait began: on that thread's dispatcher
//   queue when it has one (inline if the completion already happens there), on the thread pool
//   otherwise. An operation that is already complete continues inline.
// - A continuation that its queue refuses or drops resumes with HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE).
// - An operation has one continuation: a second co_await or Completed handler is refused with
//   E_ILLEGAL_DELEGATE_ASSIGNMENT (an already complete operation that co_await continues inline is no
//   assignment).
// - Cancel() marks the operation canceled; the coroutine throws the canceled error at its next await.
// - A blocking wait (get) is refused on a thread that has a dispatcher queue.
// - fire_and_forget: an error escaping it ends the process (fail-fast) unless the body catches it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/async/DispatcherQueue.h"
#include "platform/async/ThreadPool.h"
#include "platform/async/UniqueFunction.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"

namespace pal {

enum class AsyncStatus { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

namespace detail {

struct AsyncStateBase {
  // Registers the continuation; false when the operation has already finished (nothing registered).
  // An operation takes one continuation in its life, a co_await or a Completed handler: a second one is
  // refused with E_ILLEGAL_DELEGATE_ASSIGNMENT, and the first keeps its place.
  bool SetContinuation(UniqueFunction<void(AsyncStatus)> handler) {
    std::lock_guard lock(mutex);
    if (continuationAssigned)
      throw HResultError(E_ILLEGAL_DELEGATE_ASSIGNMENT, L"the operation already has a completion handler");
    continuationAssigned = true;
    if (finished) return false;
    continuation = std::move(handler);
    return true;
  }

  // The first finish wins; a canceled operation stays canceled whatever its body does afterwards.
  void Finish(AsyncStatus outcome, std::exception_ptr failure = nullptr) {
    UniqueFunction<void(AsyncStatus)> handler;
    AsyncStatus reported;
    {
      std::lock_guard lock(mutex);
      if (finished) return;
      finished = true;
      status = cancelRequested ? AsyncStatus::Canceled : outcome;
      if (status == AsyncStatus::Error) error = std::move(failure);
      reported = status;
      handler = std::move(continuation);
    }
    cv.notify_all();
    if (handler) handler(reported);
  }

  void Cancel() {
    UniqueFunction<void()> onCancel;
    {
      std::lock_guard lock(mutex);
      if (finished || cancelRequested) return;
      cancelRequested = true;
      onCancel = std::move(cancelCallback);
    }
    if (onCancel) onCancel();
  }

  AsyncStatus Status() const {
    std::lock_guard lock(mutex);
    if (!finished && cancelRequested) return AsyncStatus::Canceled;
    return status;
  }

  bool IsFinished() const {
    std::lock_guard lock(mutex);
    return finished;
  }

  bool IsCancelRequested() const {
    std::lock_guard lock(mutex);
    return cancelRequested;
  }

  void Wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return finished; });
  }

  void ThrowIfNotCompleted() const {
    std::lock_guard lock(mutex);
    if (!finished) throw HResultError(E_ILLEGAL_METHOD_CALL, L"the operation has not finished");
    if (status == AsyncStatus::Canceled) throw HResultError(HRESULT_CANCELED);
    if (status == AsyncStatus::Error) std::rethrow_exception(error);
  }

  mutable std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  bool cancelRequested = false;
  bool continuationAssigned = false;
  AsyncStatus status = AsyncStatus::Started;
  std::exception_ptr error;
  UniqueFunction<void(AsyncStatus)> continuation;
  UniqueFunction<void()> cancelCallback;
};

template <typename T>
struct AsyncState : AsyncStateBase {
  std::optional<T> value;
  T Results() {
    ThrowIfNotCompleted();
    return *value;
  }
};

template <>
struct AsyncState<void> : AsyncStateBase {
  void Results() { ThrowIfNotCompleted(); }
};

// A queued resumption; destroyed unrun it resumes the coroutine with ERROR_NO_TASK_QUEUE, unless the
// enqueuing side disarmed it because the queue refused it synchronously.
struct ResumeItem {
  ResumeItem(std::coroutine_handle<> h, HRESULT* errorSlot, const bool* disarmedFlag)
      : handle(h), error(errorSlot), disarmed(disarmedFlag) {}
  ResumeItem(ResumeItem&& other) noexcept
      : handle(std::exchange(other.handle, {})), error(other.error), disarmed(other.disarmed) {}
  ResumeItem& operator=(ResumeItem&&) = delete;
  ~ResumeItem() {
    if (!handle || (disarmed != nullptr && *disarmed)) return;
    *error = HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE);
    std::exchange(handle, {}).resume();
  }
  void operator()() { std::exchange(handle, {}).resume(); }

  std::coroutine_handle<> handle;
  HRESULT* error;
  const bool* disarmed;
};

// Resumes h in the context captured when the wait began (null: a thread without a queue).
void ResumeInContext(const std::shared_ptr<DispatcherQueue>& context, std::coroutine_handle<> h, HRESULT* error);

template <typename T>
struct OperationAwaiter {
  std::shared_ptr<AsyncState<T>> state;
  HRESULT resumeError = S_OK;

  bool await_ready() const { return state->IsFinished(); }
  bool await_suspend(std::coroutine_handle<> h) {
    return state->SetContinuation([this, h, context = DispatcherQueue::GetForCurrentThread()](AsyncStatus) {
      ResumeInContext(context, h, &resumeError);
    });
  }
  T await_resume() {
    if (FAILED(resumeError)) throw HResultError(resumeError);
    return state->Results();
  }
};

template <typename T>
class AsyncBase {
 public:
  AsyncBase() = default;
  explicit AsyncBase(std::shared_ptr<AsyncState<T>> state) : state_(std::move(state)) {}

  explicit operator bool() const { return state_ != nullptr; }
  AsyncStatus Status() const { return state_->Status(); }
  void Cancel() const { state_->Cancel(); }
  // The results of a finished operation: its value, or its error / the canceled error thrown.
  T GetResults() const { return state_->Results(); }
  // Blocks until the operation finishes, then answers as GetResults. Refused on a dispatcher-queue thread.
  T get() const {
    if (DispatcherQueue::GetForCurrentThread())
      throw HResultError(RPC_E_WRONG_THREAD, L"a blocking wait is not allowed on a dispatcher-queue thread");
    state_->Wait();
    return state_->Results();
  }

  OperationAwaiter<T> operator co_await() const { return {state_}; }

 protected:
  std::shared_ptr<AsyncState<T>> state_;
};

template <typename Awaiter>
struct CancellableAwaiter {
  Awaiter inner;
  AsyncStateBase* owner;

  bool await_ready() { return owner->IsCancelRequested() || inner.await_ready(); }
  template <typename Handle>
  auto await_suspend(Handle h) {
    return inner.await_suspend(h);
  }
  decltype(auto) await_resume() {
    if (owner->IsCancelRequested()) throw HResultError(HRESULT_CANCELED);
    return inner.await_resume();
  }
};

template <typename A>
decltype(auto) GetAwaiter(A&& awaitable) {
  if constexpr (requires { std::forward<A>(awaitable).operator co_await(); })
    return std::forward<A>(awaitable).operator co_await();
  else
    return std::forward<A>(awaitable);
}

template <typename T, typename Op>
struct PromiseBase {
  std::shared_ptr<AsyncState<T>> state = std::make_shared<AsyncState<T>>();

  Op get_return_object() { return Op(state); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->Finish(AsyncStatus::Error, std::current_exception()); }

  template <typename A>
  auto await_transform(A&& awaitable) {
    using Inner = std::decay_t<decltype(GetAwaiter(std::forward<A>(awaitable)))>;
    return CancellableAwaiter<Inner>{Inner(GetAwaiter(std::forward<A>(awaitable))), state.get()};
  }
};

}  // namespace detail

class IAsyncAction : public detail::AsyncBase<void> {
 public:
  struct promise_type : detail::PromiseBase<void, IAsyncAction> {
    void return_void() { state->Finish(AsyncStatus::Completed); }
  };
  IAsyncAction() = default;
  explicit IAsyncAction(std::shared_ptr<detail::AsyncState<void>> state) : AsyncBase(std::move(state)) {}

  // handler(action, status) runs once when the action finishes (at once if it already has). Throws
  // E_ILLEGAL_DELEGATE_ASSIGNMENT when the action already has its continuation.
  void Completed(std::function<void(IAsyncAction, AsyncStatus)> handler) const;
};

template <typename T>
class IAsyncOperation : public detail::AsyncBase<T> {
 public:
  struct promise_type : detail::PromiseBase<T, IAsyncOperation<T>> {
    template <typename V>
    void return_value(V&& v) {
      this->state->value.emplace(std::forward<V>(v));
      this->state->Finish(AsyncStatus::Completed);
    }
  };
  IAsyncOperation() = default;
  explicit IAsyncOperation(std::shared_ptr<detail::AsyncState<T>> state) : detail::AsyncBase<T>(std::move(state)) {}

  // As IAsyncAction::Completed.
  void Completed(std::function<void(IAsyncOperation<T>, AsyncStatus)> handler) const {
    auto op = *this;
    auto run = [handler, op](AsyncStatus status) { handler(op, status); };
    if (!this->state_->SetContinuation(run)) run(this->state_->Status());
  }
};

// The completing side of an operation that is not a coroutine (a dialog answered later, a stand-in
// that finishes on another thread). Destroyed while still pending, it fails the operation with E_ABORT,
// so that nobody waits forever on a forgotten operation.
template <typename T>
class AsyncCompleter {
 public:
  explicit AsyncCompleter(std::shared_ptr<detail::AsyncState<T>> state) : state_(std::move(state)) {}
  AsyncCompleter(AsyncCompleter&&) noexcept = default;
  AsyncCompleter& operator=(AsyncCompleter&&) noexcept = default;
  ~AsyncCompleter() {
    if (state_ && !state_->IsFinished())
      state_->Finish(AsyncStatus::Error,
                     std::make_exception_ptr(HResultError(E_ABORT, L"the operation was abandoned")));
  }

  template <typename... V>
  void Complete(V&&... v) {
    if constexpr (!std::is_void_v<T>) {
      std::lock_guard lock(state_->mutex);
      if (state_->finished) return;
      state_->value.emplace(std::forward<V>(v)...);
    }
    state_->Finish(AsyncStatus::Completed);
  }
  void Fail(std::exception_ptr error) { state_->Finish(AsyncStatus::Error, std::move(error)); }
  void Fail(HRESULT hr) { Fail(std::make_exception_ptr(HResultError(hr))); }
  // Finishes the operation as canceled when someone cancels it; runs on the canceling thread.
  void OnCancel(UniqueFunction<void()> callback) {
    std::unique_lock lock(state_->mutex);
    if (state_->cancelRequested && !state_->finished) {
      lock.unlock();
      callback();
      return;
    }
    state_->cancelCallback = std::move(callback);
  }
  void FinishCanceled() {
    {
      std::lock_guard lock(state_->mutex);
      state_->cancelRequested = true;
    }
    state_->Finish(AsyncStatus::Canceled);
  }
  bool IsCancelRequested() const { return state_->IsCancelRequested(); }

 private:
  std::shared_ptr<detail::AsyncState<T>> state_;
};

template <typename T>
std::pair<IAsyncOperation<T>, AsyncCompleter<T>> MakePendingOperation() {
  auto state = std::make_shared<detail::AsyncState<T>>();
  return {IAsyncOperation<T>(state), AsyncCompleter<T>(state)};
}

std::pair<IAsyncAction, AsyncCompleter<void>> MakePendingAction();

template <typename T>
IAsyncOperation<T> MakeCompletedOperation(T value) {
  auto [op, completer] = MakePendingOperation<T>();
  completer.Complete(std::move(value));
  return op;
}
IAsyncAction MakeCompletedAction();
IAsyncAction MakeFailedAction(HRESULT hr);

// A coroutine nobody awaits. An error escaping its body ends the process (fail-fast with its HRESULT);
// call sites that want another policy catch inside the body.
struct fire_and_forget {
  struct promise_type {
    fire_and_forget get_return_object() const noexcept { return {}; }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept { FailFast(CaughtHr(), CaughtMessage()); }
  };
};

// co_await resume_background(): continue on a thread-pool thread.
struct resume_background {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    ThreadPool::Submit([h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// co_await resume_foreground(queue): continue on the queue's thread and answer true; when the queue
// refuses the work, continue on the calling thread and answer false. A work item that the queue accepts
// and then drops unrun resumes with the ERROR_NO_TASK_QUEUE error.
class resume_foreground {
 public:
  explicit resume_foreground(std::shared_ptr<DispatcherQueue> queue,
                             DispatcherQueuePriority priority = DispatcherQueuePriority::Normal)
      : queue_(std::move(queue)), priority_(priority) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h);
  bool await_resume() const {
    if (FAILED(error_)) throw HResultError(error_);
    return queued_;
  }

 private:
  std::shared_ptr<DispatcherQueue> queue_;
  DispatcherQueuePriority priority_;
  bool queued_ = false;
  bool disarmed_ = false;
  HRESULT error_ = S_OK;
};

// Win32-style event object: manual- or auto-reset, waits bounded in milliseconds on the process clock.
class Win32Event {
 public:
  Win32Event(bool manualReset, bool initialState);
  ~Win32Event();
  Win32Event(const Win32Event&) = delete;
  Win32Event& operator=(const Win32Event&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT when timeoutMs passed first (INFINITE waits forever).
  DWORD Wait(DWORD timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manualReset_;
  bool signalled_;  // guarded by mutex_
  std::unique_ptr<ClockWaker> waker_;
};

}  // namespace pal
