// The stand-in's UI dispatcher across threads: it runs its handlers on the UI thread by priority, contains
// a failing one and destroys a refused one unrun.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "framework/services/Dispatcher.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace Vexa::Services;
using testing_support::QueueThread;

namespace {

// Tells whether it was destroyed without having been run.
struct DropProbe {
  // Holds the shared promise; the destructor sets it to true only while the probe still holds it.
  explicit DropProbe(std::shared_ptr<std::promise<bool>> dropped) : dropped_(std::move(dropped)) {}
  // The move takes the pointer, so the moved-from probe's destruction sets nothing; the lambda
  // capture below moves the probe.
  DropProbe(DropProbe&& other) noexcept : dropped_(std::move(other.dropped_)) {}
  ~DropProbe() {
    if (dropped_) dropped_->set_value(true);
  }
  // Ran clears the pointer before setting false, so the later destruction sets nothing and the
  // promise is set once.
  void Ran() { std::exchange(dropped_, nullptr)->set_value(false); }
  std::shared_ptr<std::promise<bool>> dropped_;
};

class DispatcherTest : public testing::Test {
 protected:
  // Declared before standIn_, so its queue exists when standIn_ is built with ui_.Queue().
  QueueThread ui_;
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_{{}, ui_.Queue()};
};

}  // namespace

TEST_F(DispatcherTest, HandlersRunOnTheUIThread) {
  // Runs on the queue's thread and returns that thread's id.
  const auto uiThread = ui_.Run([] { return std::this_thread::get_id(); });
  std::promise<std::thread::id> ranOn;
  auto dispatcher = Dispatcher::GetUIDispatcher();
  EXPECT_TRUE(dispatcher->TryEnqueue([&] { ranOn.set_value(std::this_thread::get_id()); }));
  auto future = ranOn.get_future();
  ASSERT_TRUE(testing_support::Ready(future));
  EXPECT_EQ(future.get(), uiThread);
  EXPECT_NE(uiThread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, AHigherPriorityHandlerRunsFirst) {
  auto dispatcher = Dispatcher::GetUIDispatcher();
  std::promise<void> release;
  std::vector<int> order;  // written on the UI thread only
  std::promise<void> done;
  // This item blocks the UI thread until release, so the three prioritised items are all queued
  // before any runs and only priority orders them.
  dispatcher->TryEnqueue([&] { release.get_future().wait(); });
  dispatcher->TryEnqueueWithPriority(kDispatcherPriorityNormal, [&] { order.push_back(1); });
  dispatcher->TryEnqueueWithPriority(kDispatcherPriorityHigh, [&] { order.push_back(2); });
  dispatcher->TryEnqueueWithPriority(kDispatcherPriorityLow, [&] {
    order.push_back(3);
    done.set_value();
  });
  release.set_value();
  auto finished = done.get_future();
  ASSERT_TRUE(testing_support::Ready(finished));
  // High (2) runs first, then normal (1), then low (3).
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST_F(DispatcherTest, AHandlerThatFailsIsContainedAndRecorded) {
  auto dispatcher = Dispatcher::GetUIDispatcher();
  std::promise<void> after;
  // The thrown error is contained: the next item still runs, and the journal records its code in
  // hex.
  dispatcher->TryEnqueue([] { throw pal::HResultError(pal::E_FAIL); });
  dispatcher->TryEnqueue([&] { after.set_value(); });
  auto future = after.get_future();
  ASSERT_TRUE(testing_support::Ready(future));
  EXPECT_TRUE(testing_support::Called(L"Dispatcher: a handler failed with 0x80004005"));
}

TEST_F(DispatcherTest, ARefusedHandlerIsDestroyedWithoutRunning) {
  auto dispatcher = Dispatcher::GetUIDispatcher();
  // With the queue shut down the enqueue is refused.
  ui_.Shutdown();
  auto dropped = std::make_shared<std::promise<bool>>();
  auto future = dropped->get_future();
  // The refused lambda is destroyed unrun, so the probe's destructor sets true; a run would have
  // set false.
  EXPECT_FALSE(dispatcher->TryEnqueue([probe = DropProbe(dropped)]() mutable { probe.Ran(); }));
  ASSERT_TRUE(testing_support::Ready(future));
  EXPECT_TRUE(future.get());

  // With no UI queue at all the enqueue is refused as well.
  Vexa::StandIn::SetUIQueue(nullptr);  // and no application runs: there is no UI thread at all
  EXPECT_FALSE(dispatcher->TryEnqueue([] {}));
}
