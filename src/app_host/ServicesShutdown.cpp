/*
 * Carries out the watchdog's tick, judging by whether the timer still runs.
 */
#include "app_host/ServicesShutdown.h"

#include "platform/process/ProcessExit.h"

namespace AppCommon {

void ShutdownWatchdogTick(const std::shared_ptr<pal::DispatcherQueueTimer>& timer, std::nullptr_t,
                          const std::shared_ptr<pal::DispatcherQueueDeferral>& deferral,
                          const pal::SharedEventToken& tickToken) {
  if (timer->IsRunning()) {
    timer->Stop();
    deferral->Complete();
    pal::TerminateProcess(pal::GetCurrentProcess(), 0);
    return;
  }
  // The token is read through the shared holder, which was filled once Tick returned the
  // subscription.
  timer->Tick(*tickToken);
}

}  // namespace AppCommon
