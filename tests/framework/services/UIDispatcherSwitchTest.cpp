#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "framework/services/UIDispatcherSwitch.h"
#include "framework/standin/StandIn.h"
#include "platform/async/Async.h"
#include "platform/async/ThreadPool.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::QueueThread;
using testing_support::Ready;
using Vexa::Services::ResumeOnUIDispatcher;

namespace ui_dispatcher_switch_test {

// Where the coroutine went on after the switch, and what the await answered.
struct Landing {
  std::thread::id thread;
  bool onPool = false;
  HRESULT hr = S_OK;
};

fire_and_forget SwitchAndNote(std::promise<Landing>& landed, std::thread::id* awaitingThread = nullptr) {
  if (awaitingThread != nullptr) *awaitingThread = std::this_thread::get_id();
  Landing landing;
  try {
    co_await ResumeOnUIDispatcher();
  } catch (const HResultError& e) {
    landing.hr = e.code();
  }
  landing.thread = std::this_thread::get_id();
  landing.onPool = ThreadPool::IsPoolThread();
  landed.set_value(landing);
}

class UIDispatcherSwitch : public testing::Test {
 protected:
  void SetUp() override {
    uiThread_ = ui_.Run([] { return std::this_thread::get_id(); });
  }

  QueueThread ui_;
  std::thread::id uiThread_;
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_{{}, ui_.Queue()};
};

}  // namespace ui_dispatcher_switch_test

using namespace ui_dispatcher_switch_test;

TEST_F(UIDispatcherSwitch, AnAcceptedSwitchGoesOnOnTheUIThread) {
  std::promise<Landing> landed;
  ThreadPool::Submit([&] { SwitchAndNote(landed); });
  auto f = landed.get_future();
  ASSERT_TRUE(Ready(f));
  const auto landing = f.get();
  EXPECT_EQ(landing.hr, S_OK);
  EXPECT_EQ(landing.thread, uiThread_);
}

TEST_F(UIDispatcherSwitch, ARefusedSwitchGoesOnAtOnceOnTheAwaitingThreadWithNoTaskQueue) {
  ui_.Shutdown();
  std::promise<Landing> landed;
  SwitchAndNote(landed);  // this thread has no queue and is not a pool thread
  auto f = landed.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);  // before the call returned
  const auto landing = f.get();
  EXPECT_EQ(landing.hr, HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE));
  EXPECT_EQ(landing.thread, std::this_thread::get_id());
}

TEST_F(UIDispatcherSwitch, ASwitchDroppedAtShutdownGoesOnInTheAwaitingContextWithNoTaskQueue) {
  // The queue is held open by a deferral while the switch is queued behind a blocking item; releasing
  // the deferral from that item makes the queue finish, dropping the switch unrun on the UI thread.
  const auto queue = ui_.Queue();
  std::promise<std::shared_ptr<DispatcherQueueDeferral>> deferral;
  queue->ShutdownStarting([&](auto, auto args) { deferral.set_value(args->GetDeferral()); });
  queue->EnqueueEventLoopExit();
  auto held = deferral.get_future();
  ASSERT_TRUE(Ready(held));
  std::promise<void> gate;
  queue->TryEnqueue([&, d = held.get()] {
    gate.get_future().wait();
    d->Complete();
  });
  std::promise<Landing> landed;
  std::promise<std::thread::id> awaiting;
  ThreadPool::Submit([&] {
    std::thread::id id;
    SwitchAndNote(landed, &id);
    awaiting.set_value(id);  // the switch is queued by now
  });
  auto queued = awaiting.get_future();
  ASSERT_TRUE(Ready(queued));
  gate.set_value();
  auto f = landed.get_future();
  ASSERT_TRUE(Ready(f));
  const auto landing = f.get();
  EXPECT_EQ(landing.hr, HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE));
  EXPECT_NE(landing.thread, uiThread_);
  EXPECT_TRUE(landing.onPool);  // the awaiting context: the thread pool
}

TEST_F(UIDispatcherSwitch, WithoutAnyUIThreadTheSwitchIsRefused) {
  Vexa::StandIn::SetUIQueue(nullptr);  // and no application runs
  std::promise<Landing> landed;
  SwitchAndNote(landed);
  auto f = landed.get_future();
  ASSERT_TRUE(Ready(f));
  const auto landing = f.get();
  EXPECT_EQ(landing.hr, HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE));
  EXPECT_EQ(landing.thread, std::this_thread::get_id());
}
