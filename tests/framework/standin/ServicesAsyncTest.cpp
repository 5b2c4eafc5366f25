#include <gtest/gtest.h>

#include <future>

#include "framework/services/Player.h"
#include "framework/services/ServiceProvider.h"
#include "framework/standin/StandIn.h"
#include "platform/runtime/Clock.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace Vexa::Services;

namespace {

// The promise lives in a shared_ptr so that it outlives this function inside the handler;
// std::promise::set_value throws if called twice, so the helper relies on each action completing
// once.
std::future<pal::AsyncStatus> Finished(const pal::IAsyncAction& action) {
  auto promise = std::make_shared<std::promise<pal::AsyncStatus>>();
  action.Completed([promise](pal::IAsyncAction, pal::AsyncStatus status) { promise->set_value(status); });
  return promise->get_future();
}

// Unlike the shared StandInTest fixture, this one holds no FreshStandIn: it only registers the
// framework classes before each test and keeps the terminal quiet.
class ServicesAsyncTest : public testing::Test {
 protected:
  void SetUp() override { Vexa::StandIn::RegisterFramework(); }
  testing_support::TestTerminal terminal_;
};

}  // namespace

// Traced: with startDelayMs 500 the start is still unfinished after 499 ms and completes on the
// next 1 ms, so the delay is met at exactly 500. A stopDelayMs of -1 means the stop never
// completes.
TEST_F(ServicesAsyncTest, ASlowStartCompletesWhenTheClockHasMovedOn) {
  auto clock = std::make_shared<pal::ManualClock>();
  // The scoped clock stands in for the platform clock for the whole test, so delays are counted
  // against Advance and not against real time.
  pal::ScopedClock scoped(clock);
  Vexa::StandIn::FrameworkProfile profile;
  profile.startDelayMs = 500;
  profile.stopDelayMs = -1;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();

  auto start = container->StartAsync();
  auto started = Finished(start);
  clock->Advance(pal::Milliseconds(499));
  // Checks only "not completed", so any pending status passes here.
  EXPECT_NE(start.Status(), pal::AsyncStatus::Completed);
  clock->Advance(pal::Milliseconds(1));
  ASSERT_TRUE(testing_support::Ready(started));
  EXPECT_EQ(started.get(), pal::AsyncStatus::Completed);

  // A stop that never completes stays pending whatever the time.
  auto stop = container->StopAsync();
  // One hour, far beyond any finite delay, shows that -1 is not treated as a long wait.
  clock->Advance(pal::Milliseconds(3'600'000));
  EXPECT_EQ(stop.Status(), pal::AsyncStatus::Started);
}

// The promise is filled from the property-changed handler, so checking it with a zero wait right
// after the stop finished shows the announcement came first.
TEST_F(ServicesAsyncTest, StoppingThePlayerAnnouncesTheNowPlayingItemBeforeTheStopCompletes) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  Vexa::StandIn::Configure(profile);
  auto player = Player::GetPlayer();
  ASSERT_NE(player->GetNowPlayingItem(), nullptr);

  std::promise<void> announced;
  // Declared after announced, so it is destroyed first and the handler that captures the promise
  // by reference is gone before the promise is.
  auto revoker = pal::PropertyChangedAutoRevoker(player, [&](pal::ObjectPtr, auto args) {
    if (args->PropertyName() == L"NowPlayingItem") announced.set_value();
  });
  auto stop = player->StopPlaybackAsync();
  // get_future may be called only once per promise, so the future is taken here and kept.
  auto announcedFuture = announced.get_future();
  auto stopped = Finished(stop);
  ASSERT_TRUE(testing_support::Ready(stopped));
  EXPECT_EQ(announcedFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the change is announced before the stop completes";
  // After the stop the player reports no item, which is what makes the second stop below announce
  // nothing.
  EXPECT_EQ(player->GetNowPlayingItem(), nullptr);

  // Nothing playing: the stop announces nothing (a second announcement would break the promise).
  auto again = Finished(player->StopPlaybackAsync());
  ASSERT_TRUE(testing_support::Ready(again));
}

// The profile's playerStopFailure becomes the action's error: the status is Error, and GetResults
// raises the same E_ABORT, which HrOf captures.
TEST_F(ServicesAsyncTest, AFailingPlayerStopCompletesWithItsError) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  profile.playerStopFailure = pal::E_ABORT;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  auto stopped = Finished(stop);
  ASSERT_TRUE(testing_support::Ready(stopped));
  EXPECT_EQ(stopped.get(), pal::AsyncStatus::Error);
  EXPECT_EQ(testing_support::HrOf([&] { stop.GetResults(); }), pal::E_ABORT);
}

// Same timing pattern as the slow start, applied to the player: playerStopDelayMs 2000 completes
// on exactly 2000 ms.
TEST_F(ServicesAsyncTest, ASlowPlayerStopCompletesWhenTheClockHasMovedOn) {
  auto clock = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scoped(clock);
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  profile.playerStopDelayMs = 2000;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  auto stopped = Finished(stop);
  // Waits until the stop is sleeping on the manual clock, so the advances below are counted
  // against its delay and not spent before it began.
  ASSERT_TRUE(clock->WaitForSleeper());
  // 1999 ms leaves the stop unfinished; the next 1 ms reaches 2000 and completes it.
  clock->Advance(pal::Milliseconds(1999));
  EXPECT_NE(stop.Status(), pal::AsyncStatus::Completed);
  clock->Advance(pal::Milliseconds(1));
  ASSERT_TRUE(testing_support::Ready(stopped));
  EXPECT_EQ(stopped.get(), pal::AsyncStatus::Completed);
}
