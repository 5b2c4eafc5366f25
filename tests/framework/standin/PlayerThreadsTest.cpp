// The stand-in's player across threads: its stop announces the now-playing item before it completes,
// fails with its error, or completes once the clock has moved on.
#include <gtest/gtest.h>

#include "ServicesAsyncFixture.h"
#include "framework/services/Player.h"
#include "framework/services/ServiceProvider.h"
#include "framework/standin/StandIn.h"
#include "platform/runtime/Clock.h"
#include "support/TestSupport.h"

using namespace Vexa::Services;

TEST_F(ServicesAsyncTest, StoppingThePlayerAnnouncesTheNowPlayingItemBeforeTheStopCompletes) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  Vexa::StandIn::Configure(profile);
  auto player = Player::GetPlayer();
  // nowPlaying makes an item play before the stop.
  ASSERT_NE(player->GetNowPlayingItem(), nullptr);

  std::promise<void> announced;
  // The revoker unsubscribes when it leaves scope, so the handler cannot outlive the announced
  // promise.
  auto revoker = pal::PropertyChangedAutoRevoker(player, [&](pal::ObjectPtr, auto args) {
    // A second NowPlayingItem change would set the promise again and throw.
    if (args->PropertyName() == L"NowPlayingItem") announced.set_value();
  });
  auto stop = player->StopPlaybackAsync();
  auto announcedFuture = announced.get_future();
  // Finished gives a future of the stop's final status.
  auto stopped = Finished(stop);
  ASSERT_TRUE(testing_support::Ready(stopped));
  // A zero wait shows the announcement was already made by the time the stop completed.
  EXPECT_EQ(announcedFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the change is announced before the stop completes";
  EXPECT_EQ(player->GetNowPlayingItem(), nullptr);

  // Nothing playing: the stop announces nothing (a second announcement would break the promise).
  auto again = Finished(player->StopPlaybackAsync());
  // With nothing playing this stop must complete without announcing.
  ASSERT_TRUE(testing_support::Ready(again));
}

TEST_F(ServicesAsyncTest, AFailingPlayerStopCompletesWithItsError) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  // The stop fails with this code: its status is Error, and GetResults throws it.
  profile.playerStopFailure = pal::E_ABORT;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  auto stopped = Finished(stop);
  ASSERT_TRUE(testing_support::Ready(stopped));
  EXPECT_EQ(stopped.get(), pal::AsyncStatus::Error);
  EXPECT_EQ(testing_support::HrOf([&] { stop.GetResults(); }), pal::E_ABORT);
}

TEST_F(ServicesAsyncTest, ASlowPlayerStopCompletesWhenTheClockHasMovedOn) {
  auto clock = std::make_shared<pal::ManualClock>();
  // Installed before Configure so that the player's delay sleeps on this clock.
  pal::ScopedClock scoped(clock);
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  profile.playerStopDelayMs = 2000;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  auto stopped = Finished(stop);
  // Waits until the stop is sleeping on the clock, so the advances below are not too early.
  ASSERT_TRUE(clock->WaitForSleeper());
  // At 1999 of 2000 ms the stop is not done; one more millisecond reaches 2000.
  clock->Advance(pal::Milliseconds(1999));
  EXPECT_NE(stop.Status(), pal::AsyncStatus::Completed);
  clock->Advance(pal::Milliseconds(1));
  ASSERT_TRUE(testing_support::Ready(stopped));
  EXPECT_EQ(stopped.get(), pal::AsyncStatus::Completed);
}
