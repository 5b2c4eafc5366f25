// The start of the application by the key's owner, as far as it is built: the application object and its
// launch are not, so the owner runs the UI thread's dispatcher loop, names itself, receives later
// activations (the platform prints each one), says plainly that nothing more is built, and ends cleanly
// (exit code 0) on Ctrl-C or SIGTERM. Runs on the main thread; a watcher thread turns the signals into
// the loop's exit.
#include "app_host/ApplicationStart.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/DispatcherQueue.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "shared_utils/DeploymentUtils.h"

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Turns Ctrl-C and SIGTERM into the loop's exit. The watcher is joined before the loop's owner returns,
// so that nothing of it outlives the application (static destruction follows).
class EndOnSignals {
 public:
  explicit EndOnSignals(std::shared_ptr<pal::DispatcherQueue> queue) {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;  // then the default action ends the process
    watcher_ = std::thread([queue = std::move(queue)] {
      char byte = 0;
      while (::read(g_signalPipe[0], &byte, 1) < 0) {
      }
      if (byte == 1) queue->EnqueueEventLoopExit();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  }

  ~EndOnSignals() {
    if (!watcher_.joinable()) return;
    const char stop = 0;  // wakes the watcher when no signal came
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &stop, 1);
    watcher_.join();
  }

 private:
  std::thread watcher_;
};

}  // namespace

void StartApplication(std::shared_ptr<pal::AppActivationArguments> arguments) {
  auto controller = pal::DispatcherQueueController::CreateOnCurrentThread();
  auto queue = controller->DispatcherQueue();
  EndOnSignals endOnSignals(queue);
  try {
    std::printf("korvo: application display name: %s\n", pal::ToUtf8(GetAppDisplayName()).c_str());
  } catch (const pal::HResultError& e) {
    std::fprintf(stderr, "korvo: the application display name cannot be read: %s\n", e.what());
  }
  std::printf("korvo: this instance owns the single-instance key; its activation (%s): %s\n",
              pal::ToUtf8(pal::ActivationKindName(arguments->Kind())).c_str(),
              pal::DescribeActivation(*arguments).c_str());
  std::printf(
      "korvo: the shell's launch is not built yet: no window opens. Later activations are shown as they "
      "arrive; Ctrl-C or SIGTERM ends this instance.\n");
  std::fflush(stdout);
  queue->RunEventLoop();
  std::printf("korvo: ended.\n");
}
