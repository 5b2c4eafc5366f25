// The services shutdown under its watchdog, in virtual time: a UI queue on its own thread whose
// framework shutdown the test starts, an application whose services stop when the test says so, and
// the end of the process replaced by a recorder (one test lets it end a real child process).
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include "app_host/ServicesShutdown.h"
#include "framework/services/LoggingService.h"
#include "platform/process/ProcessExit.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Clock.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using namespace std::chrono_literals;

namespace services_shutdown_test {

std::atomic<int> g_terminations{0};
std::atomic<int> g_exitCode{-1};

struct ProcessEnded {};

// A future of the action's end, for waits with a safety bound.
std::future<void> Finished(const pal::IAsyncAction& action) {
  auto promise = std::make_shared<std::promise<void>>();
  action.Completed([promise](pal::IAsyncAction, pal::AsyncStatus) { promise->set_value(); });
  return promise->get_future();
}

// In place of the end of the process: records it and unwinds (the tick's event source catches it).
void RecordExit(pal::UINT code) {
  g_exitCode = static_cast<int>(code);
  ++g_terminations;
  throw ProcessEnded{};
}

// An application whose services stop when the test completes (or fails) the action.
struct FakeApp {
  pal::IAsyncAction ShutdownServicesAsync() {
    auto [action, completer] = pal::MakePendingAction();
    std::lock_guard lock(mutex);
    done.emplace(std::move(completer));
    called.set_value();
    return action;
  }
  void Finish() {
    std::lock_guard lock(mutex);
    done->Complete();
  }
  void FailWith(pal::HRESULT hr) {
    std::lock_guard lock(mutex);
    done->Fail(hr);
  }
  std::mutex mutex;
  std::optional<pal::AsyncCompleter<void>> done;
  std::promise<void> called;
};

// Registers app's services shutdown on the controller's queue thread, then starts the queue's shutdown.
auto RegisterThenShutDown(pal::DispatcherQueueController& controller, const std::shared_ptr<FakeApp>& app) {
  std::promise<void> registered;
  controller.DispatcherQueue()->TryEnqueue([&] {
    RegisterServicesShutdown(app);
    registered.set_value();
  });
  registered.get_future().wait();
  return controller.ShutdownQueueAsync();
}

struct LogLines final : Vexa::Services::ILoggingServiceStatics {
  void Log(std::int32_t, std::int32_t, const std::wstring& message) override {
    std::lock_guard lock(mutex);
    lines.push_back(message);
  }
  std::mutex mutex;
  std::vector<std::wstring> lines;
};

class ServicesShutdownTest : public testing::Test {
 protected:
  void SetUp() override {
    g_terminations = 0;
    g_exitCode = -1;
    previousExit_ = pal::SetExitProcessAction(&RecordExit);
  }
  void TearDown() override { pal::SetExitProcessAction(previousExit_); }

  // Registers on the UI thread and starts the framework's shutdown; returns once the services stop.
  pal::IAsyncAction StartShutdown(std::shared_ptr<FakeApp> app) {
    Run([app] { RegisterServicesShutdown(app); });
    auto shutdown = controller_->ShutdownQueueAsync();
    auto called = app->called.get_future();
    EXPECT_TRUE(testing_support::Ready(called));
    return shutdown;
  }
  // Returns once fn has run, or once a queue that has finished shutting down has dropped it unrun.
  template <typename F>
  void Run(F fn) {
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    queue_->TryEnqueue([fn = std::move(fn), ran = std::move(ran)]() mutable {
      fn();
      ran->set_value();
    });
    done.wait();
  }
  // After the clock moved: a tick that fell due has run once two items queued one after the other have.
  void Settle() {
    Run([] {});
    Run([] {});
  }

  std::shared_ptr<pal::ManualClock> clock_ = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scopedClock_{clock_};
  std::shared_ptr<LogLines> log_ = std::make_shared<LogLines>();
  pal::ScopedActivationFactory logging_{Vexa::Services::LoggingService::ClassName, log_};
  std::shared_ptr<pal::DispatcherQueueController> controller_ =
      pal::DispatcherQueueController::CreateOnDedicatedThread();
  std::shared_ptr<pal::DispatcherQueue> queue_ = controller_->DispatcherQueue();
  pal::ExitProcessAction previousExit_ = nullptr;
};

TEST_F(ServicesShutdownTest, ServicesThatStopInTimeEndTheShutdownWithoutTheWatchdog) {
  auto app = std::make_shared<FakeApp>();
  auto shutdown = StartShutdown(app);
  clock_->Advance(kShutdownWatchdogInterval - pal::TimeSpan(1));
  Settle();
  EXPECT_EQ(shutdown.Status(), pal::AsyncStatus::Started) << "the deferral holds the queue open";

  app->Finish();
  auto finished = Finished(shutdown);
  ASSERT_TRUE(testing_support::Ready(finished));
  EXPECT_EQ(app.use_count(), 1) << "the handler let its subscription and the application go";
  clock_->Advance(kShutdownWatchdogInterval);
  EXPECT_EQ(g_terminations, 0);
  EXPECT_TRUE(log_->lines.empty());
}

TEST_F(ServicesShutdownTest, TheWatchdogEndsTheProcessWithZeroAtTenSecondsAndNotBefore) {
  auto app = std::make_shared<FakeApp>();
  auto shutdown = StartShutdown(app);
  // Ten seconds as a figure of its own: the interval's constant would move with a wrong value.
  clock_->Advance(pal::Milliseconds(10'000) - pal::TimeSpan(1));
  Settle();
  EXPECT_EQ(g_terminations, 0);

  clock_->Advance(pal::TimeSpan(1));
  auto finished = Finished(shutdown);
  ASSERT_TRUE(testing_support::Ready(finished)) << "the watchdog completes the deferral";
  EXPECT_EQ(g_terminations, 1);
  EXPECT_EQ(g_exitCode, 0);
  app->Finish();  // lets the handler, which the real end of the process would have ended, go
}

TEST_F(ServicesShutdownTest, ATickQueuedBehindTheServicesFindsTheTimerStoppedAndCompletesNothingTwice) {
  // A second holder keeps the queue running after the handler completed its deferral: a second
  // completion of the handler's deferral would let the queue finish while this one is still held.
  std::shared_ptr<pal::DispatcherQueueDeferral> held;
  queue_->ShutdownStarting([&](auto, auto args) { held = args->GetDeferral(); });
  auto app = std::make_shared<FakeApp>();
  auto shutdown = StartShutdown(app);
  // The services' continuation is queued first, then the clock makes the tick due behind it.
  Run([&] {
    app->Finish();
    clock_->Advance(kShutdownWatchdogInterval);
  });
  Settle();
  EXPECT_EQ(g_terminations, 0);
  EXPECT_FALSE(queue_->IsShutDown());
  held->Complete();
  auto finished = Finished(shutdown);
  ASSERT_TRUE(testing_support::Ready(finished));
}

TEST_F(ServicesShutdownTest, ATickAfterTheServicesFinishedOnlyRemovesItsOwnSubscription) {
  // The tick's own branch, reached with a timer that the services' end has stopped: another holder's
  // deferral keeps the queue shutting down, so a completion by the tick would let the queue finish.
  std::shared_ptr<pal::DispatcherQueueDeferral> held;
  queue_->ShutdownStarting([&](auto, auto args) { held = args->GetDeferral(); });
  auto shutdown = controller_->ShutdownQueueAsync();
  int own = 0, other = 0;
  std::shared_ptr<pal::DispatcherQueueTimer> timer;
  Run([] {});  // the shutdown-starting handlers have run once an item has
  ASSERT_TRUE(held);
  Run([&] {
    timer = queue_->CreateTimer();
    timer->Interval(pal::Milliseconds(1));
    auto tickToken = pal::MakeSharedEventToken();
    *tickToken = timer->Tick([&](auto, auto) { ++own; });
    timer->Tick([&](auto, auto) { ++other; });
    ShutdownWatchdogTick(timer, nullptr, held, tickToken);
    timer->Start();
  });
  clock_->Advance(pal::Milliseconds(1));
  Settle();
  Run([&] { timer->Stop(); });
  EXPECT_EQ(own, 0) << "the tick left its subscription in place";
  EXPECT_EQ(other, 1) << "the tick removed another subscription";
  EXPECT_EQ(g_terminations, 0);
  EXPECT_FALSE(queue_->IsShutDown()) << "the tick completed the deferral";
  held->Complete();
  auto finished = Finished(shutdown);
  ASSERT_TRUE(testing_support::Ready(finished));
}

TEST_F(ServicesShutdownTest, AFailedServicesShutdownIsLoggedAndEndsTheWaitAtOnce) {
  auto app = std::make_shared<FakeApp>();
  auto shutdown = StartShutdown(app);
  app->FailWith(pal::E_ACCESSDENIED);
  auto finished = Finished(shutdown);
  ASSERT_TRUE(testing_support::Ready(finished));
  EXPECT_EQ(g_terminations, 0);
  ASSERT_EQ(log_->lines.size(), 1u);
  EXPECT_EQ(log_->lines[0].rfind(L"OnFrameworkShutdownStarting -- Exception -2147024891: ", 0), 0u);
}

TEST_F(ServicesShutdownTest, RegistrationNeedsTheUIThread) {
  EXPECT_EQ(testing_support::HrOf([] { RegisterServicesShutdown(std::make_shared<FakeApp>()); }),
            pal::RPC_E_WRONG_THREAD);
}

// The watchdog's tick and the services' end race on the UI thread, while another holder completes its
// deferral from a thread of its own: the queue finishes exactly when every deferral is complete.
TEST_F(ServicesShutdownTest, TheQueueFinishesOnlyOnceEveryDeferralIsCompleteWhateverComesFirst) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto controller = pal::DispatcherQueueController::CreateOnDedicatedThread();
    auto queue = controller->DispatcherQueue();
    std::shared_ptr<pal::DispatcherQueueDeferral> held;
    std::promise<void> heldTaken;  // the holder completes its deferral only once it has one
    auto heldReady = heldTaken.get_future();
    queue->ShutdownStarting([&](auto, auto args) {
      held = args->GetDeferral();
      heldTaken.set_value();
    });
    auto app = std::make_shared<FakeApp>();
    auto shutdown = RegisterThenShutDown(*controller, app);
    auto called = app->called.get_future();
    ASSERT_TRUE(testing_support::Ready(called));

    std::barrier start(3);
    std::atomic<bool> finishedEarly{false};
    std::thread services([&] {
      start.arrive_and_wait();
      app->Finish();
    });
    std::thread watchdog([&] {
      start.arrive_and_wait();
      clock_->Advance(kShutdownWatchdogInterval);
    });
    std::thread holder([&] {
      start.arrive_and_wait();
      if (heldReady.wait_for(testing_support::kHangBound) != std::future_status::ready) {
        ADD_FAILURE() << "the queue's shutdown-starting handlers never ran";
        return;
      }
      if (queue->IsShutDown()) finishedEarly = true;
      held->Complete();
    });
    services.join();
    watchdog.join();
    holder.join();
    EXPECT_FALSE(finishedEarly);
    auto finished = Finished(shutdown);
    ASSERT_TRUE(testing_support::Ready(finished));
    EXPECT_LE(g_terminations, 1);
    if (g_terminations == 1) {
      EXPECT_EQ(g_exitCode, 0);
    }
    controller.reset();
    g_terminations = 0;
    g_exitCode = -1;
  }
}

// The real end of the process, in a child: it ends at once with 0 and runs no exit handlers.
TEST(ServicesShutdownProcess, TheWatchdogTerminatesTheProcessWithExitCodeZero) {
  testing_support::InFreshProcess([] {
    pal::SetExitProcessAction(nullptr);
    std::atexit([] { _exit(9); });
    auto clock = std::make_shared<pal::ManualClock>();
    pal::SetClock(clock);
    auto controller = pal::DispatcherQueueController::CreateOnDedicatedThread();
    auto queue = controller->DispatcherQueue();
    auto app = std::make_shared<FakeApp>();
    auto shutdown = RegisterThenShutDown(*controller, app);
    app->called.get_future().wait();
    auto finished = Finished(shutdown);
    clock->Advance(kShutdownWatchdogInterval);
    // Only a process that the watchdog failed to end gets past this wait.
    finished.wait_for(testing_support::kHangBound);
    _exit(5);
  });
}

}  // namespace services_shutdown_test
