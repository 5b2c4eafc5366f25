// The ordered stop of the framework's services when the XAML framework shuts the UI thread's dispatcher
// queue down, bounded by a watchdog: the shutdown handler holds the queue open with a deferral while the
// application stops its services, and a 10-second timer on the same queue ends the process with exit
// code 0 if they have not stopped by then. Whichever comes first completes the deferral; the other sees
// the timer stopped and does nothing more. Registration, handler and timer all run on the UI thread.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>

#include "app_host/OperationLog.h"
#include "platform/async/Async.h"
#include "platform/async/DispatcherQueue.h"
#include "platform/async/Events.h"

namespace AppCommon {

// How long the services may take to stop: 10 seconds, in the platform's 100-nanosecond units.
inline constexpr pal::TimeSpan kShutdownWatchdogInterval{100'000'000};

// The watchdog's Tick handler. When the timer still runs, the services have not finished: it stops the
// timer, completes the deferral and terminates the process with exit code 0. Otherwise the services
// finished first, and it only removes its own subscription (the token in tickToken).
void ShutdownWatchdogTick(const std::shared_ptr<pal::DispatcherQueueTimer>& timer, std::nullptr_t args,
                          const std::shared_ptr<pal::DispatcherQueueDeferral>& deferral,
                          const pal::SharedEventToken& tickToken);

// The FrameworkShutdownStarting handler's work; returns to the queue at its first suspension.
// shutdownToken holds the handler's own subscription, removed when the shutdown has ended.
template <typename TApp>
pal::fire_and_forget OnFrameworkShutdownStarting(std::shared_ptr<TApp> app, pal::SharedEventToken shutdownToken,
                                                 std::shared_ptr<pal::DispatcherQueue> sender,
                                                 std::shared_ptr<pal::DispatcherQueueShutdownStartingEventArgs> args) {
  assert(sender->HasThreadAccess());
  std::shared_ptr<pal::DispatcherQueueDeferral> deferral;
  std::shared_ptr<pal::DispatcherQueueTimer> timer;
  // A failed services shutdown is logged and ends the wait at once: nothing is left to wait for, and
  // the user expects the program to end now rather than when the watchdog fires.
  try {
    deferral = args->GetDeferral();
    timer = sender->CreateTimer();
    timer->Interval(kShutdownWatchdogInterval);
    auto tickToken = pal::MakeSharedEventToken();
    // The tick gets its timer as the sender: the handler keeps no reference that would tie the timer
    // to itself.
    *tickToken = timer->Tick([deferral, tickToken](std::shared_ptr<pal::DispatcherQueueTimer> ticking, std::nullptr_t) {
      ShutdownWatchdogTick(ticking, nullptr, deferral, tickToken);
    });
    timer->Start();
    co_await app->ShutdownServicesAsync();
  } catch (...) {
    LogOperationException(L"OnFrameworkShutdownStarting");
  }
  // Not running only when the watchdog fired first and completed the deferral itself.
  if (timer && timer->IsRunning()) {
    timer->Stop();
    deferral->Complete();
  }
  sender->FrameworkShutdownStarting(*shutdownToken);
  // The deferral completes, if nobody did, when its last reference goes.
}

// Arranges the services shutdown once, on the UI thread: subscribes to the UI queue's
// FrameworkShutdownStarting a handler that keeps app alive until the shutdown has ended. TApp needs only
// ShutdownServicesAsync() returning an asynchronous action.
template <typename TApp>
void RegisterServicesShutdown(std::shared_ptr<TApp> app) {
  const auto queue = pal::DispatcherQueue::GetForCurrentThread();
  if (!queue) throw pal::HResultError(pal::RPC_E_WRONG_THREAD, L"the services shutdown is registered on the UI thread");
  auto shutdownToken = pal::MakeSharedEventToken();
  *shutdownToken = queue->FrameworkShutdownStarting(
      [app = std::move(app), shutdownToken](std::shared_ptr<pal::DispatcherQueue> sender,
                                            std::shared_ptr<pal::DispatcherQueueShutdownStartingEventArgs> args) {
        OnFrameworkShutdownStarting(app, shutdownToken, std::move(sender), std::move(args));
      });
}

}  // namespace AppCommon
