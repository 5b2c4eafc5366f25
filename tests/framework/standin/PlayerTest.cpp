// The stand-in's player: a stop that the profile makes endless stays pending, with the item still playing.
#include "StandInFixture.h"
#include "framework/services/Player.h"

using namespace Vexa::Services;
using testing_support::Called;

TEST_F(StandInTest, APlayerStopThatNeverCompletesStaysPending) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  profile.playerStopDelayMs = -1;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  EXPECT_EQ(stop.Status(), pal::AsyncStatus::Started);
  EXPECT_NE(Player::GetPlayer()->GetNowPlayingItem(), nullptr);
  EXPECT_TRUE(Called(L"Player: the stop never completes"));
}
