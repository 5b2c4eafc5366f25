// The stand-in's UI dispatcher: the framework's way onto the UI thread, through the dispatcher queue that
// the application handed over (or the application's own).
#include "framework/services/Dispatcher.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "platform/ui/Application.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

pal::DispatcherQueuePriority ToPriority(std::int32_t priority) {
  if (priority > 0) return pal::DispatcherQueuePriority::High;
  if (priority < 0) return pal::DispatcherQueuePriority::Low;
  return pal::DispatcherQueuePriority::Normal;
}

class UIDispatcher final : public IDispatcher {
 public:
  bool TryEnqueue(Handler handler) override {
    return TryEnqueueWithPriority(kDispatcherPriorityNormal, std::move(handler));
  }
  bool TryEnqueueWithPriority(std::int32_t priority, Handler handler) override {
    std::shared_ptr<pal::DispatcherQueue> queue;
    {
      auto& world = TheWorld();
      std::lock_guard lock(world.mutex);
      queue = world.uiQueue;
    }
    if (!queue) queue = pal::ApplicationDispatcherQueue();
    if (!queue) {
      Record(L"Dispatcher.TryEnqueue: refused, there is no UI thread");
      return false;
    }
    // The handler travels inside the work item: if the queue drops the item, the handler dies unrun.
    return queue->TryEnqueue(ToPriority(priority), [handler = std::move(handler)]() mutable {
      try {
        handler();
      } catch (...) {
        Record(L"Dispatcher: a handler failed with " + Hex(pal::CaughtHr()));
      }
    });
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.UIDispatcher"; }
};

class DispatcherStatics final : public IDispatcherStatics {
 public:
  std::shared_ptr<IDispatcher> GetUIDispatcher() override { return dispatcher_; }

 private:
  const std::shared_ptr<UIDispatcher> dispatcher_ = std::make_shared<UIDispatcher>();
};

}  // namespace

void RegisterDispatcher() {
  pal::RegisterActivationFactory(Dispatcher::ClassName, std::make_shared<DispatcherStatics>());
}

}  // namespace Vexa::StandIn::detail
