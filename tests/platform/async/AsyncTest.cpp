// The guarantees of the asynchrony runtime that later code leans on; run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/async/Async.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;
using testing_support::QueueThread;
using testing_support::Ready;

namespace {

// Stores the thread ids seen just before and just after awaiting inner, so a test can tell where
// the body resumed. Both references must stay alive until inner completes, because after is
// written only then, possibly from another thread.
IAsyncAction RecordThreads(std::thread::id& before, std::thread::id& after, IAsyncAction inner) {
  before = std::this_thread::get_id();
  co_await inner;
  after = std::this_thread::get_id();
}

// Awaits inner and adds one, for example 41 becomes 42. The tests use it to watch how a result, an
// error or a cancellation crosses a single await.
IAsyncOperation<int> AddOne(IAsyncOperation<int> inner) { co_return (co_await inner) + 1; }

}  // namespace

// The body runs on the calling thread until it reaches an await that is still pending, so before
// is set and the action reports Started when RecordThreads returns. Completing it on this same
// thread then lets get() return.
TEST(Async, CoroutineRunsOnCallerUntilItsFirstSuspension) {
  auto [pending, completer] = MakePendingAction();
  std::thread::id before, after;
  auto action = RecordThreads(before, after, pending);
  EXPECT_EQ(before, std::this_thread::get_id());
  EXPECT_EQ(action.Status(), AsyncStatus::Started);
  completer.Complete();
  action.get();
  EXPECT_EQ(action.Status(), AsyncStatus::Completed);
}

// When the awaited action has already completed, the body never suspends: the whole body,
// including the write to after, runs before RecordThreads returns, and the outer action is already
// Completed.
TEST(Async, AlreadyCompletedOperationContinuesInline) {
  std::thread::id before, after;
  auto action = RecordThreads(before, after, MakeCompletedAction());
  EXPECT_EQ(action.Status(), AsyncStatus::Completed);
  EXPECT_EQ(after, std::this_thread::get_id());
  EXPECT_EQ(AddOne(MakeCompletedOperation(41)).GetResults(), 42);
}

// The body starts on the queue thread, and a plain thread completes the action it awaits. The
// continuation must be sent back to that queue, so after equals both before and the queue's own
// thread id.
TEST(Async, WaitBegunOnQueueThreadResumesOnThatQueue) {
  QueueThread ui;
  auto [pending, completer] = MakePendingAction();
  std::thread::id before, after;
  IAsyncAction action = ui.Run([&, p = pending] { return RecordThreads(before, after, p); });
  // The join makes sure the completion came from a thread other than the queue's before the test
  // waits.
  std::thread([c = std::move(completer)]() mutable { c.Complete(); }).join();
  action.get();
  EXPECT_EQ(before, after);
  EXPECT_EQ(after, ui.Run([] { return std::this_thread::get_id(); }));
}

// The started promise holds the test back until the body is running on a pool thread and about to
// await. Without it, Complete could run first, the await would then continue inline, and the check
// would prove nothing.
TEST(Async, WaitBegunOnPoolThreadResumesOnPoolThread) {
  auto [pending, completer] = MakePendingAction();
  std::promise<bool> resumedOnPool;
  auto started = std::make_shared<std::promise<void>>();
  ThreadPool::Submit([&, p = pending]() mutable {
    [](IAsyncAction inner, std::promise<bool>& out, std::shared_ptr<std::promise<void>> s) -> fire_and_forget {
      s->set_value();
      co_await inner;
      out.set_value(ThreadPool::IsPoolThread());
    }(p, resumedOnPool, started);
  });
  started->get_future().wait();
  // Completed from a plain thread (no queue, not the pool): the continuation still goes to the pool.
  std::thread([c = std::move(completer)]() mutable { c.Complete(); }).join();
  auto f = resumedOnPool.get_future();
  ASSERT_TRUE(Ready(f));
  EXPECT_TRUE(f.get());
}

// fails throws before it ever suspends. The exception is stored in its operation, AddOne rethrows
// it at its await, so op ends in Error and GetResults throws the same code.
TEST(Async, ErrorsAndCancellationReachTheAwaiter) {
  auto fails = []() -> IAsyncOperation<int> {
    throw HResultError(E_ACCESSDENIED);
    // This co_return makes the lambda a coroutine, so the throw above is caught into the operation
    // instead of leaving the call.
    co_return 0;
  };
  auto op = AddOne(fails());
  EXPECT_EQ(op.Status(), AsyncStatus::Error);
  try {
    op.GetResults();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_ACCESSDENIED);
  }

  auto [pending, completer] = MakePendingOperation<int>();
  auto waiting = AddOne(pending);
  // Cancel marks the waiting operation Canceled at once, even though the operation it awaits is
  // still pending.
  waiting.Cancel();
  EXPECT_EQ(waiting.Status(), AsyncStatus::Canceled);
  completer.Complete(1);  // the body runs on, and throws canceled at its await
  try {
    waiting.get();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_CANCELED);
  }
}

// A blocking get on a queue thread is refused with RPC_E_WRONG_THREAD rather than allowed to
// block. The awaited action is never completed, so without this refusal the queue thread would
// hang for good.
TEST(Async, BlockingWaitIsRefusedOnQueueThread) {
  QueueThread ui;
  auto [pending, completer] = MakePendingAction();
  HRESULT hr = ui.Run([p = pending] {
    try {
      p.get();
    } catch (const HResultError& e) {
      return e.code();
    }
    return S_OK;
  });
  EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
}

// Switching to a queue that is running yields true, and the body resumes on that queue's thread,
// which is why HasThreadAccess holds afterwards.
TEST(Async, SwitchToAcceptingQueueAnswersTrueOnThatThread) {
  QueueThread ui;
  auto uiThread = ui.Run([] { return std::this_thread::get_id(); });
  auto op = [](std::shared_ptr<DispatcherQueue> q) -> IAsyncOperation<bool> {
    const bool switched = co_await resume_foreground(q);
    co_return switched && q->HasThreadAccess();
  }(ui.Queue());
  EXPECT_TRUE(op.get());
  (void)uiThread;
}

// Once the queue has shut down, the switch yields false and the body carries on synchronously on
// the calling thread. That is why GetResults can be read at once, without waiting.
TEST(Async, SwitchToShutDownQueueAnswersFalseOnCallingThread) {
  auto controller = DispatcherQueueController::CreateOnDedicatedThread();
  auto queue = controller->DispatcherQueue();
  controller->ShutdownQueueAsync().get();
  std::thread::id resumedOn;
  auto op = [](std::shared_ptr<DispatcherQueue> q, std::thread::id& on) -> IAsyncOperation<bool> {
    const bool switched = co_await resume_foreground(q);
    on = std::this_thread::get_id();
    co_return switched;
  }(queue, resumedOn);
  EXPECT_FALSE(op.GetResults());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

// The ShutdownStarting deferral keeps the finishing queue open while a single work item does two
// things: it completes the awaited action, so the continuation is queued behind that item, and
// then it lets the queue finish. The dropped continuation reaches the awaiter as a thrown
// ERROR_NO_TASK_QUEUE.
TEST(Async, ContinuationDroppedByFinishingQueueThrowsNoTaskQueue) {
  QueueThread ui;
  auto queue = ui.Queue();
  std::shared_ptr<DispatcherQueueDeferral> deferral;
  queue->ShutdownStarting([&](auto, auto args) { deferral = args->GetDeferral(); });
  auto [pending, completer] = MakePendingAction();
  std::promise<HRESULT> outcome;
  ui.Run([&, p = pending] {
    [](IAsyncAction inner, std::promise<HRESULT>& out) -> fire_and_forget {
      try {
        co_await inner;
        out.set_value(S_OK);
      } catch (const HResultError& e) {
        out.set_value(e.code());
      }
    }(p, outcome);
  });
  // This starts the shutdown; the deferral taken in the ShutdownStarting handler keeps it from
  // finishing.
  queue->EnqueueEventLoopExit();
  // Within one work item: complete the awaited action from another thread (its continuation is queued
  // behind this item), then release the deferral so the queue finishes before reaching it.
  ui.Queue()->TryEnqueue([&, c = std::move(completer)]() mutable {
    std::thread([&c] { c.Complete(); }).join();
    deferral->Complete();
  });
  auto f = outcome.get_future();
  ASSERT_TRUE(Ready(f));
  EXPECT_EQ(f.get(), HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE));
}

// An exception that escapes a fire_and_forget body ends the process. The expected exit code keeps
// only the low 8 bits of the HRESULT, because an exit status carries only those 8 bits.
TEST(Async, ErrorEscapingFireAndForgetFailsFast) {
  EXPECT_EXIT(
      {
        []() -> fire_and_forget {
          co_await MakeCompletedAction();
          throw HResultError(E_INVALIDARG);
        }();
      },
      ::testing::ExitedWithCode(static_cast<int>(E_INVALIDARG) & 0xFF), "");
}

// Each async object accepts one continuation. The first AddOne's await claims it; the second await
// is refused with E_ILLEGAL_DELEGATE_ASSIGNMENT, which is stored as the second operation's error.
// The refusal leaves the first continuation in place, so it still returns 1 + 1 = 2.
TEST(Async, ASecondAwaiterOrCompletedHandlerIsRefusedAndTheFirstKeepsItsContinuation) {
  // co_await first, then a second co_await and a Completed handler.
  auto pendingAndCompleter = MakePendingOperation<int>();
  auto& pending = pendingAndCompleter.first;
  auto& completer = pendingAndCompleter.second;
  auto first = AddOne(pending);
  auto second = AddOne(pending);
  EXPECT_EQ(second.Status(), AsyncStatus::Error);
  EXPECT_EQ(HrOf([&] { second.GetResults(); }), E_ILLEGAL_DELEGATE_ASSIGNMENT);
  EXPECT_EQ(HrOf([&] { pending.Completed([](auto, auto) {}); }), E_ILLEGAL_DELEGATE_ASSIGNMENT);
  completer.Complete(1);
  EXPECT_EQ(first.get(), 2);

  // A Completed handler first (on an action already finished, too), then a co_await.
  for (const bool finishFirst : {false, true}) {
    auto actionAndDone = MakePendingAction();
    auto& action = actionAndDone.first;
    auto& done = actionAndDone.second;
    if (finishFirst) done.Complete();
    int calls = 0;
    // The handler must run exactly once in both branches: on registration when the action has
    // already finished, or on Complete when it has not.
    action.Completed([&](auto, AsyncStatus) { ++calls; });
    std::thread::id before, after;
    auto late = RecordThreads(before, after, action);
    if (finishFirst) {
      EXPECT_EQ(late.Status(), AsyncStatus::Completed);  // continued inline: no second assignment
    } else {
      EXPECT_EQ(HrOf([&] { late.GetResults(); }), E_ILLEGAL_DELEGATE_ASSIGNMENT);
      EXPECT_EQ(HrOf([&] { action.Completed([](auto, auto) {}); }), E_ILLEGAL_DELEGATE_ASSIGNMENT);
      done.Complete();
    }
    EXPECT_EQ(calls, 1) << finishFirst;
  }
}

// A switch to a finishing queue is accepted while a deferral holds the queue open. The queue then
// finishes before it runs the switch, so the awaiter gets a thrown ERROR_NO_TASK_QUEUE rather than
// true or false.
TEST(Async, ASwitchTheQueueAcceptsAndThenDropsAtShutdownThrowsNoTaskQueue) {
  QueueThread ui;
  auto queue = ui.Queue();
  std::shared_ptr<DispatcherQueueDeferral> deferral;
  queue->ShutdownStarting([&](auto, auto args) { deferral = args->GetDeferral(); });
  std::promise<HRESULT> outcome;
  queue->EnqueueEventLoopExit();
  queue->TryEnqueue([&] {
    // While the deferral holds the finishing queue open, another thread switches to it: accepted ...
    std::thread([&] {
      [](std::shared_ptr<DispatcherQueue> q, std::promise<HRESULT>& out) -> fire_and_forget {
        try {
          const bool switched = co_await resume_foreground(q);
          out.set_value(switched ? S_OK : S_FALSE);
        } catch (const HResultError& e) {
          out.set_value(e.code());
        }
      }(queue, outcome);
    }).join();
    // ... and the queue finishes before it reaches the switch.
    deferral->Complete();
  });
  auto f = outcome.get_future();
  ASSERT_TRUE(Ready(f));
  EXPECT_EQ(f.get(), HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE));
}
