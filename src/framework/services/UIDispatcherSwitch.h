// co_await ResumeOnUIDispatcher(priority): continue on the UI thread through the framework's UI dispatcher
// (Dispatcher::GetUIDispatcher, TryEnqueueWithPriority). The dispatcher's Boolean answer is not consulted:
// the queued handler carries the coroutine, and when the dispatcher releases the handler without running
// it (it refused the work, or its queue shut down before reaching it), that release resumes the coroutine
// and the await throws HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE). The coroutine then goes on where it was
// waiting: at once on the awaiting thread for a refusal; for a drop on another thread, in the awaiting
// thread's context (its dispatcher queue, or the thread pool). A missing dispatcher counts as a refusal.
#pragma once

#include <coroutine>
#include <cstdint>

#include "framework/services/Dispatcher.h"
#include "platform/runtime/Errors.h"

namespace Vexa::Services {

class ResumeOnUIDispatcher {
 public:
  explicit ResumeOnUIDispatcher(std::int32_t priority = kDispatcherPriorityNormal) : priority_(priority) {}

  bool await_ready() const noexcept { return false; }
  // False (continue at once, with the error) when there is no dispatcher or asking it failed.
  bool await_suspend(std::coroutine_handle<> handle);
  void await_resume() const {
    if (pal::FAILED(error_)) throw pal::HResultError(error_);
  }

 private:
  std::int32_t priority_;
  pal::HRESULT error_ = pal::S_OK;
};

}  // namespace Vexa::Services
