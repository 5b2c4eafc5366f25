// Timers, shutdown with deferrals, priorities, and clock-bounded waits, on real threads with a manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/async/Async.h"
#include "support/TestSupport.h"

using namespace pal;
using namespace std::chrono_literals;
using testing_support::QueueThread;
using testing_support::Ready;

// Each test installs a manual clock through ScopedClock for as long as the test lives, so timers
// and timed waits move only when the test calls Advance. clock_ is declared before scoped_ so that
// it already exists when scoped_ is built from it.
class DispatcherQueueTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  ScopedClock scoped_{clock_};
};

// The first item blocks the loop until the gate opens. All three items are therefore queued
// together and are taken by priority, not by the order they were queued: High, Normal, Low gives
// 1, 2, 3.
TEST_F(DispatcherQueueTest, HigherPriorityRunsFirst) {
  QueueThread ui;
  std::vector<int> order;
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  ui.Queue()->TryEnqueue([opened] { opened.wait(); });  // hold the loop while the three are queued
  ui.Queue()->TryEnqueue(DispatcherQueuePriority::Low, [&] { order.push_back(3); });
  ui.Queue()->TryEnqueue(DispatcherQueuePriority::Normal, [&] { order.push_back(2); });
  ui.Queue()->TryEnqueue(DispatcherQueuePriority::High, [&] { order.push_back(1); });
  // Last of the low ones, so it runs after everything above (a normal item queued later would not).
  std::promise<void> drained;
  ui.Queue()->TryEnqueue(DispatcherQueuePriority::Low, [&] { drained.set_value(); });
  gate.set_value();
  auto done = drained.get_future();
  ASSERT_TRUE(Ready(done));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// At 9 s the tick is not due yet. Running an empty item on the loop gives a wrongly early tick a
// chance to fire before the check. The handler checks that Stop shows in IsRunning straight away
// and that it runs on a queue thread.
TEST_F(DispatcherQueueTest, TimerTicksOnItsQueueWhenTheClockReachesItsInterval) {
  QueueThread ui;
  auto timer = ui.Queue()->CreateTimer();
  timer->Interval(10s);
  std::promise<bool> tick;
  timer->Tick([&](auto t, auto) {
    t->Stop();
    tick.set_value(t->IsRunning() == false && DispatcherQueue::GetForCurrentThread() != nullptr);
  });
  timer->Start();
  auto f = tick.get_future();
  clock_->Advance(9s);
  ui.Run([] {});
  EXPECT_NE(f.wait_for(0s), std::future_status::ready);
  clock_->Advance(1s);
  ASSERT_TRUE(Ready(f));
  EXPECT_TRUE(f.get());
}

// Start and Advance happen inside one item, so the tick falls due but the loop can only queue it
// after that item. The Stop queued inside the item comes first, so when the tick runs the timer
// already reports that it is not running.
TEST_F(DispatcherQueueTest, TimerStoppedWhileItsTickIsQueuedSeesNotRunning) {
  QueueThread ui;
  auto timer = ui.Queue()->CreateTimer();
  timer->Interval(1s);
  std::promise<bool> runningInTick;
  timer->Tick([&](auto t, auto) { runningInTick.set_value(t->IsRunning()); });
  ui.Run([&] {
    timer->Start();
    clock_->Advance(1s);
    // The loop queues the due tick after this item, behind the Stop queued here.
    ui.Queue()->TryEnqueue([&] { timer->Stop(); });
  });
  auto f = runningInTick.get_future();
  ASSERT_TRUE(Ready(f));
  EXPECT_FALSE(f.get());
}

// Each of the two shutdown events hands out a deferral, and the shutdown stays Started until both
// are completed. Work queued in the meantime still runs. Once the shutdown has completed,
// TryEnqueue returns false.
TEST_F(DispatcherQueueTest, DeferralsHoldTheShutdownOpenAndWorkKeepsRunning) {
  auto controller = DispatcherQueueController::CreateOnDedicatedThread();
  auto queue = controller->DispatcherQueue();
  std::shared_ptr<DispatcherQueueDeferral> first, second;
  std::promise<void> starting;
  queue->FrameworkShutdownStarting([&](auto, auto args) { first = args->GetDeferral(); });
  queue->ShutdownStarting([&](auto, auto args) {
    second = args->GetDeferral();
    starting.set_value();
  });
  std::atomic<bool> completed{false};
  queue->ShutdownCompleted([&](auto, auto) { completed = true; });

  auto shutdown = controller->ShutdownQueueAsync();
  starting.get_future().wait();
  std::promise<void> ran;
  EXPECT_TRUE(queue->TryEnqueue([&] { ran.set_value(); }));
  auto ranFuture = ran.get_future();
  ASSERT_TRUE(Ready(ranFuture));
  first->Complete();
  first->Complete();  // idempotent
  EXPECT_EQ(shutdown.Status(), AsyncStatus::Started);
  EXPECT_FALSE(completed);
  second->Complete();
  shutdown.get();
  EXPECT_TRUE(completed);
  EXPECT_FALSE(queue->TryEnqueue([] {}));
}

// A timer created inside ShutdownStarting still ticks on the finishing queue. Its tick is the only
// thing that releases the deferral, so the shutdown can finish only after the clock advances 10 s.
TEST_F(DispatcherQueueTest, WatchdogTimerFiresDuringShutdownWhileADeferralIsHeld) {
  auto controller = DispatcherQueueController::CreateOnDedicatedThread();
  auto queue = controller->DispatcherQueue();
  std::promise<void> armed;
  queue->ShutdownStarting([&](auto sender, auto args) {
    auto deferral = args->GetDeferral();
    auto timer = sender->CreateTimer();
    timer->Interval(10s);
    timer->Tick([deferral](auto t, auto) {
      t->Stop();
      deferral->Complete();
    });
    timer->Start();
    armed.set_value();
  });
  auto shutdown = controller->ShutdownQueueAsync();
  armed.get_future().wait();
  EXPECT_EQ(shutdown.Status(), AsyncStatus::Started);
  clock_->Advance(10s);
  shutdown.get();
}

// Wait takes milliseconds on the manual clock: at 2999 ms it is still blocked, and the last 1 ms
// makes it time out at exactly 3000.
TEST_F(DispatcherQueueTest, EventWaitTimesOutOnTheManualClock) {
  Win32Event event(/*manualReset=*/true, false);
  std::promise<DWORD> result;
  std::thread waiter([&] { result.set_value(event.Wait(3000)); });
  auto f = result.get_future();
  EXPECT_NE(f.wait_for(50ms), std::future_status::ready);
  // The time moves only once the wait has taken its start, however late its thread runs.
  ASSERT_TRUE(clock_->WaitForSleeper());
  clock_->Advance(2999ms);
  EXPECT_NE(f.wait_for(50ms), std::future_status::ready);
  clock_->Advance(1ms);
  ASSERT_TRUE(Ready(f));
  EXPECT_EQ(f.get(), WAIT_TIMEOUT);
  waiter.join();

  event.Set();
  EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);  // manual reset stays signalled
  // The second argument starts the event signalled. With auto reset, the first zero wait consumes
  // the signal and the second one times out.
  Win32Event autoReset(false, true);
  EXPECT_EQ(autoReset.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(autoReset.Wait(0), WAIT_TIMEOUT);
}
