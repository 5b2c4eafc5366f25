// The framework's dispatcher service (static class "Vexa.Services.Dispatcher"): its UI dispatcher runs
// handlers on the UI thread. TryEnqueue may be called from any thread; a handler that the dispatcher
// refuses, or drops unrun because its queue shut down, is destroyed without being called (so a
// coroutine waiting on it learns of it through what the handler owns).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/async/UniqueFunction.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::Services {

// Priorities of TryEnqueueWithPriority.
constexpr std::int32_t kDispatcherPriorityLow = -10;
constexpr std::int32_t kDispatcherPriorityNormal = 0;
constexpr std::int32_t kDispatcherPriorityHigh = 10;

class IDispatcher : public virtual pal::IInspectable {
 public:
  using Handler = pal::UniqueFunction<void()>;
  // False when refused; an error thrown by a handler goes back to the dispatcher, never further.
  virtual bool TryEnqueue(Handler handler) = 0;
  virtual bool TryEnqueueWithPriority(std::int32_t priority, Handler handler) = 0;
};

class IDispatcherStatics : public virtual pal::IActivationFactory {
 public:
  virtual std::shared_ptr<IDispatcher> GetUIDispatcher() = 0;
};

class Dispatcher {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.Dispatcher";
  Dispatcher() = delete;

  static std::shared_ptr<IDispatcher> GetUIDispatcher() {
    return pal::GetActivationFactoryAs<IDispatcherStatics>(ClassName)->GetUIDispatcher();
  }
};

}  // namespace Vexa::Services
