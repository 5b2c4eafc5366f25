#include "framework/services/UIDispatcherSwitch.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "platform/async/Async.h"
#include "platform/async/DispatcherQueue.h"

namespace Vexa::Services {
namespace {

// The coroutine inside the dispatcher's handler. Whichever comes first, running or being released
// unrun, claims the coroutine; the loser does nothing, so it resumes exactly once.
class Resumption {
 public:
  Resumption(std::coroutine_handle<> handle, pal::HRESULT* error, std::shared_ptr<std::atomic<bool>> claimed)
      : handle_(handle),
        error_(error),
        claimed_(std::move(claimed)),
        awaitingThread_(std::this_thread::get_id()),
        context_(pal::DispatcherQueue::GetForCurrentThread()) {}
  Resumption(Resumption&& other) noexcept
      : handle_(std::exchange(other.handle_, {})),
        error_(other.error_),
        claimed_(std::move(other.claimed_)),
        awaitingThread_(other.awaitingThread_),
        context_(std::move(other.context_)) {}
  Resumption& operator=(Resumption&&) = delete;

  ~Resumption() {
    if (!handle_ || claimed_->exchange(true)) return;
    *error_ = pal::HRESULT_FROM_WIN32(pal::ERROR_NO_TASK_QUEUE);
    const auto handle = std::exchange(handle_, {});
    if (std::this_thread::get_id() == awaitingThread_)
      handle.resume();  // refused while the awaiting thread was asking
    else
      pal::detail::ResumeInContext(context_, handle, error_);  // dropped later, elsewhere
  }

  void operator()() {
    if (!handle_ || claimed_->exchange(true)) return;
    std::exchange(handle_, {}).resume();
  }

 private:
  std::coroutine_handle<> handle_;
  pal::HRESULT* error_;
  std::shared_ptr<std::atomic<bool>> claimed_;
  std::thread::id awaitingThread_;
  std::shared_ptr<pal::DispatcherQueue> context_;
};

}  // namespace

bool ResumeOnUIDispatcher::await_suspend(std::coroutine_handle<> handle) {
  std::shared_ptr<IDispatcher> dispatcher;
  try {
    dispatcher = Dispatcher::GetUIDispatcher();
  } catch (...) {
    error_ = pal::CaughtHr();
    return false;
  }
  if (!dispatcher) {
    error_ = pal::HRESULT_FROM_WIN32(pal::ERROR_NO_TASK_QUEUE);
    return false;
  }
  auto claimed = std::make_shared<std::atomic<bool>>(false);
  try {
    dispatcher->TryEnqueueWithPriority(priority_, Resumption(handle, &error_, claimed));
  } catch (...) {
    // The handler may already have resumed the coroutine; only an unclaimed one continues here.
    if (claimed->exchange(true)) return true;
    error_ = pal::CaughtHr();
    return false;
  }
  return true;  // `this` may be gone already: the coroutine may have run on
}

}  // namespace Vexa::Services
