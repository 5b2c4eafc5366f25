// The application's ordered services shutdown on the stand-in framework, in virtual time: the order of
// the framework calls, the bounded wait for the player's now-playing item, and which failures are
// passed over and which end the shutdown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "AppFixture.h"
#include "framework/services/AppContext.h"
#include "framework/services/Player.h"
#include "korvo/App.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/FailureLog.h"
#include "support/FrameworkMocks.h"
#include "support/StandInFramework.h"
#include "support/TestSupport.h"

using Korvo::App;
using testing::NiceMock;
using testing::Return;
using testing_support::Called;
using testing_support::CalledInOrder;
using testing_support::CountOf;
using testing_support::CountStartingWith;

namespace app_shutdown_test {

// Bridges the action's completion callback to a std::future so a test can check or wait for the
// final status. The promise sits behind a shared_ptr because the callback can run after this
// function has returned, and it must keep the promise alive until then.
std::future<pal::AsyncStatus> Finished(const pal::IAsyncAction& action) {
  auto promise = std::make_shared<std::promise<pal::AsyncStatus>>();
  action.Completed([promise](pal::IAsyncAction, pal::AsyncStatus status) { promise->set_value(status); });
  return promise->get_future();
}

// Each test starts one App under a configured framework profile and runs ShutdownServicesAsync on
// the ui_ queue thread. It follows the shutdown through finished_. The manual clock is installed
// for the fixture's lifetime, so the player's timed wait only moves when a test advances clock_.
class AppShutdownTest : public KorvoTest {
 protected:
  // The framework is configured before the App is built, because construction already activates
  // framework objects. The shutdown is started from ui_, so the steps that must return to the UI
  // thread have a queue to run on.
  void Start(Vexa::StandIn::FrameworkProfile profile) {
    if (app_) {
      // One application at a time: the last shutdown lets its reference go on the UI thread.
      ui_.Run([] {});
      app_.reset();
    }
    Vexa::StandIn::Configure(std::move(profile));
    app_ = std::make_shared<App>(pal::MakeLaunchActivation(L"korvo"));
    // ui_.Run hands back the lambda's result, here the shutdown action, after it has run on the UI
    // thread.
    shutdown_ = ui_.Run([this] { return app_->ShutdownServicesAsync(); });
    finished_ = Finished(shutdown_);
  }
  bool Done() { return testing_support::Ready(finished_); }
  // A zero timeout reports the state at this instant without waiting, so a still-running shutdown
  // shows as pending.
  bool Pending() { return finished_.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }
  // Moves the clock and returns once the player's wait has seen the new time and gone back to sleep.
  void AdvanceWhileWaiting(pal::TimeSpan by) {
    // The sleep count is taken before the advance. WaitForSleeper(before) then succeeds only once
    // a later sleep has begun, meaning the wait woke, saw the new time and slept again, rather
    // than ending.
    const auto before = clock_->SleepsBegun();
    clock_->Advance(by);
    ASSERT_TRUE(clock_->WaitForSleeper(before)) << "the player's wait has ended";
  }

  // scopedClock_ is initialised from clock_, so clock_ must be declared first, since members
  // initialise in declaration order.
  std::shared_ptr<pal::ManualClock> clock_ = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scopedClock_{clock_};
  pal::DiagnosticsCapture diagnostics_;
  testing_support::QueueThread ui_;
  // Members are destroyed in reverse order, so finished_, shutdown_ and app_ go before the ui_
  // thread and before the clock scope ends.
  std::shared_ptr<App> app_;
  pal::IAsyncAction shutdown_;
  std::future<pal::AsyncStatus> finished_;
};

// With no now-playing item the shutdown never subscribes to PropertyChanged and never sleeps. It
// finishes without any clock advance: stop the player, then the services, then tear down, then
// uninitialize.
TEST_F(AppShutdownTest, NothingPlayingStopsThePlayerThenTheServicesInOrder) {
  Start({});
  ASSERT_TRUE(Done());
  EXPECT_EQ(finished_.get(), pal::AsyncStatus::Completed);
  EXPECT_TRUE(CalledInOrder({L"Player.GetNowPlayingItem(): null", L"Player.StopPlaybackAsync()",
                             L"ServiceProvider.StopAsync()", L"ServiceProvider: services stopped",
                             L"ServiceProvider.Teardown()", L"AppContext.Uninitialize()"}));
  EXPECT_EQ(CountOf(L"Player.StopPlaybackAsync()"), 1u);
  EXPECT_EQ(CountStartingWith(L"Player.PropertyChanged"), 0u) << "no wait for a change when nothing plays";
}

// DuringTheStop: the player reports the change inside its stop, so nothing sleeps. After2999Ms:
// the change arrives after 2999 ms and ends the wait. Never: one more millisecond reaches 3000 ms
// and the timeout ends it. In every mode the subscription is removed before the services stop.
TEST_F(AppShutdownTest, SomethingPlayingGetsUpTo3000MsAfterItsStopToReportTheChange) {
  enum class Report { DuringTheStop, After2999Ms, Never };
  for (const Report report : {Report::DuringTheStop, Report::After2999Ms, Report::Never}) {
    SCOPED_TRACE(static_cast<int>(report));
    Vexa::StandIn::FrameworkProfile profile;
    profile.nowPlaying = true;
    profile.playerReportsStop = report == Report::DuringTheStop;
    Start(profile);
    if (report != Report::DuringTheStop) {
      // Waits until the player's wait is asleep, so the advance that follows lands on an active
      // wait.
      ASSERT_TRUE(clock_->WaitForSleeper());
      AdvanceWhileWaiting(pal::Milliseconds(2999));
      // At 2999 ms the wait is still running, so the services have not been asked to stop.
      EXPECT_FALSE(Called(L"ServiceProvider.StopAsync()"));
      if (report == Report::After2999Ms)
        Vexa::StandIn::SetNowPlaying(true);  // the next item: the change the wait is for
      else
        clock_->Advance(pal::Milliseconds(1));
    }
    ASSERT_TRUE(Done());
    EXPECT_EQ(finished_.get(), pal::AsyncStatus::Completed);
    EXPECT_TRUE(
        CalledInOrder({L"Player.GetNowPlayingItem(): an item", L"Player.PropertyChanged: subscribed (1)",
                       L"Player.StopPlaybackAsync()", L"Player.PropertyChanged: removed (1)",
                       L"ServiceProvider.StopAsync()", L"ServiceProvider.Teardown()", L"AppContext.Uninitialize()"}));
  }
}

// The handler captured at subscription is driven by hand, and token 7 must be removed exactly
// once. Each near-miss name is raised, and AdvanceWhileWaiting(0) confirms the wait went back to
// sleep. Case, plural, prefix and empty names are all passed over.
TEST_F(AppShutdownTest, OnlyTheExactNameNowPlayingItemEndsTheWait) {
  auto player = std::make_shared<NiceMock<mocks::MockPlayer>>();
  auto statics = std::make_shared<NiceMock<mocks::MockPlayerStatics>>();
  ON_CALL(*statics, GetPlayer()).WillByDefault(Return(player));
  pal::ScopedActivationFactory playerClass(Vexa::Services::Player::ClassName, statics);
  pal::PropertyChangedEventHandler handler;
  // A non-null item makes the shutdown subscribe and wait for a change.
  ON_CALL(*player, GetNowPlayingItem()).WillByDefault(Return(std::make_shared<pal::IInspectable>()));
  EXPECT_CALL(*player, PropertyChanged(testing::A<pal::PropertyChangedEventHandler>())).WillOnce([&](auto h) {
    handler = std::move(h);
    return pal::EventToken{7};
  });
  // The stop completes at once without raising any change, so only the handler calls below can end
  // the wait.
  EXPECT_CALL(*player, StopPlaybackAsync()).WillOnce([] { return pal::MakeCompletedAction(); });
  EXPECT_CALL(*player, PropertyChanged(pal::EventToken{7}));

  Start({});
  ASSERT_TRUE(clock_->WaitForSleeper());
  for (const wchar_t* name : {L"nowPlayingItem", L"NowPlayingItems", L"NowPlaying", L""}) {
    handler(player, std::make_shared<pal::PropertyChangedEventArgs>(name));
    // A zero advance cannot reach the timeout. It only proves the wait woke for the event and
    // slept again.
    AdvanceWhileWaiting(pal::TimeSpan(0));
  }
  EXPECT_TRUE(Pending());
  handler(player, std::make_shared<pal::PropertyChangedEventArgs>(L"NowPlayingItem"));
  ASSERT_TRUE(Done());
  EXPECT_EQ(finished_.get(), pal::AsyncStatus::Completed);
}

// With E_ABORT from the player's stop, the shutdown still completes. The failure is recorded
// exactly once, with the file and line checked below, and when something played its subscription
// is still removed.
TEST_F(AppShutdownTest, AFailedPlayerStopIsRecordedAtItsPlaceAndTheServicesStillStop) {
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing);
    // The diagnostics capture outlives each loop pass, so it is emptied per pass to count only
    // this shutdown's failures.
    diagnostics_.Clear();
    Vexa::StandIn::FrameworkProfile profile;
    profile.nowPlaying = playing;
    profile.playerStopFailure = pal::E_ABORT;
    Start(profile);
    ASSERT_TRUE(Done());
    EXPECT_EQ(finished_.get(), pal::AsyncStatus::Completed);
    const auto failures = diagnostics_.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].hr, pal::E_ABORT);
    EXPECT_EQ(failures[0].file, "App.xaml");
    EXPECT_EQ(failures[0].line, 785u);
    EXPECT_TRUE(
        CalledInOrder({L"ServiceProvider.StopAsync()", L"ServiceProvider.Teardown()", L"AppContext.Uninitialize()"}));
    EXPECT_EQ(Called(L"Player.PropertyChanged: removed (1)"), playing) << "the subscription goes on the way out";
  }
}

TEST_F(AppShutdownTest, ALaterFailureEndsTheShutdownWithItsErrorAndSkipsTheRest) {
  // failure is a pointer to a FrameworkProfile member, so one loop can inject the error into a
  // different step each time.
  struct Case {
    const char* name;
    pal::HRESULT Vexa::StandIn::FrameworkProfile::*failure;
    bool tornDown;
    bool uninitialized;
  };
  const Case cases[] = {
      {"the services' stop", &Vexa::StandIn::FrameworkProfile::stopFailure, false, false},
      {"the teardown", &Vexa::StandIn::FrameworkProfile::teardownFailure, true, false},
      {"the context's uninitialize", &Vexa::StandIn::FrameworkProfile::uninitializeFailure, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vexa::StandIn::FrameworkProfile profile;
    // Only the chosen field gets E_ACCESSDENIED; the other failure fields keep a default profile's
    // values.
    profile.*c.failure = pal::E_ACCESSDENIED;
    Start(profile);
    ASSERT_TRUE(Done());
    EXPECT_EQ(finished_.get(), pal::AsyncStatus::Error);
    // The failed action's GetResults gives back the same HRESULT the step failed with.
    EXPECT_EQ(testing_support::HrOf([this] { shutdown_.GetResults(); }), pal::E_ACCESSDENIED);
    // Steps after the failing one are skipped. A failed stop skips both teardown and uninitialize,
    // and a failed teardown skips uninitialize. A failed uninitialize comes after both.
    EXPECT_EQ(Called(L"ServiceProvider.Teardown()"), c.tornDown);
    EXPECT_EQ(Called(L"AppContext.Uninitialize()"), c.uninitialized);
  }
  EXPECT_TRUE(diagnostics_.Failures().empty()) << "only the player's stop is recorded and passed over";
}

// Records the thread each framework call ran on, under the mutex, since the calls run on the UI,
// player and test threads. The services' stop completes from the test thread, and what follows
// must still run on the UI thread.
TEST_F(AppShutdownTest, OnlyAPlayingPlayerIsStoppedOffTheUIThreadAndTheServicesStopOnIt) {
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing);
    std::mutex mutex;
    std::map<std::string, std::thread::id> threads;  // guarded by mutex: where each call ran
    const auto note = [&](const char* call) {
      std::lock_guard lock(mutex);
      threads[call] = std::this_thread::get_id();
    };
    auto player = std::make_shared<NiceMock<mocks::MockPlayer>>();
    auto playerStatics = std::make_shared<NiceMock<mocks::MockPlayerStatics>>();
    ON_CALL(*playerStatics, GetPlayer()).WillByDefault(Return(player));
    pal::ScopedActivationFactory playerClass(Vexa::Services::Player::ClassName, playerStatics);
    pal::PropertyChangedEventHandler changed;
    ON_CALL(*player, GetNowPlayingItem())
        .WillByDefault(Return(playing ? std::make_shared<pal::IInspectable>() : pal::ObjectPtr()));
    ON_CALL(*player, PropertyChanged(testing::A<pal::PropertyChangedEventHandler>())).WillByDefault([&](auto handler) {
      changed = std::move(handler);
      return pal::EventToken{1};
    });
    ON_CALL(*player, StopPlaybackAsync()).WillByDefault([&] {
      note("StopPlaybackAsync");
      // When subscribed, the stop raises the exact change at once, so the playing case's wait ends
      // without any clock advance.
      if (changed) changed(player, std::make_shared<pal::PropertyChangedEventArgs>(L"NowPlayingItem"));
      return pal::MakeCompletedAction();
    });
    auto container = std::make_shared<NiceMock<mocks::MockServiceProvider>>();
    pal::ScopedActivationFactory containerClass(Vexa::Services::ServiceProvider::ClassName,
                                                pal::MakeActivationFactory([&] { return pal::ObjectPtr(container); }));
    // The services' stop completes on the test's thread: the rest must come back to the UI thread.
    auto [stop, stopped] = pal::MakePendingAction();
    ON_CALL(*container, StopAsync()).WillByDefault([&, stop = stop] {
      note("StopAsync");
      return stop;
    });
    ON_CALL(*container, Teardown()).WillByDefault([&] { note("Teardown"); });
    auto context = std::make_shared<NiceMock<mocks::MockAppContext>>();
    auto contextStatics = std::make_shared<NiceMock<mocks::MockAppContextStatics>>();
    ON_CALL(*contextStatics, GetAppContext()).WillByDefault(Return(context));
    ON_CALL(*context, Uninitialize()).WillByDefault([&] { note("Uninitialize"); });
    pal::ScopedActivationFactory contextClass(Vexa::Services::AppContext::ClassName, contextStatics);

    Start({});
    // StopAsync must have handed out the pending action before it is completed. Otherwise the
    // completion would not arrive from the test's thread.
    ASSERT_TRUE(testing_support::Eventually([&] {
      std::lock_guard lock(mutex);
      return threads.contains("StopAsync");
    }));
    stopped.Complete();
    ASSERT_TRUE(Done());
    EXPECT_EQ(finished_.get(), pal::AsyncStatus::Completed);
    const auto uiThread = ui_.Run([] { return std::this_thread::get_id(); });
    std::lock_guard lock(mutex);
    // Not playing: the player is stopped on the UI thread. Playing: it is stopped elsewhere.
    EXPECT_EQ(threads["StopPlaybackAsync"] == uiThread, !playing) << "only a playing player leaves the UI thread";
    for (const char* call : {"StopAsync", "Teardown", "Uninitialize"}) EXPECT_EQ(threads[call], uiThread) << call;
  }
}

// The player's stop never completes by itself. An hour of virtual time and a drained UI queue
// leave the shutdown pending, and the services untouched.
TEST_F(AppShutdownTest, APlayerStopThatDoesNotCompleteHoldsTheShutdownWhateverTheTime) {
  auto player = std::make_shared<NiceMock<mocks::MockPlayer>>();
  auto statics = std::make_shared<NiceMock<mocks::MockPlayerStatics>>();
  ON_CALL(*statics, GetPlayer()).WillByDefault(Return(player));
  pal::ScopedActivationFactory playerClass(Vexa::Services::Player::ClassName, statics);
  auto [stop, stopped] = pal::MakePendingAction();
  ON_CALL(*player, StopPlaybackAsync()).WillByDefault(Return(stop));

  Start({});
  clock_->Advance(pal::Milliseconds(3'600'000));
  ui_.Run([] {});
  EXPECT_TRUE(Pending());
  EXPECT_FALSE(Called(L"ServiceProvider.StopAsync()"));
  // The shutdown holds the application until it ends, whoever else lets it go meanwhile.
  const std::weak_ptr<App> weak = app_;
  app_.reset();
  // The weak pointer is still alive, so the running shutdown keeps its own reference to the App.
  EXPECT_FALSE(weak.expired());
  stopped.Complete();  // only the watchdog would end it; here the test lets it go on
  ASSERT_TRUE(Done());
  EXPECT_TRUE(Called(L"ServiceProvider.StopAsync()"));
}

}  // namespace app_shutdown_test
