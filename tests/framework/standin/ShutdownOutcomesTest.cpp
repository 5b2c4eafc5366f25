// The stand-in's shutdown outcomes that a machine profile sets: a player stop that takes time or never
// ends, and a teardown or an uninitialize that fails.
#include <gtest/gtest.h>

#include "StandInFixture.h"
#include "framework/services/AppContext.h"
#include "framework/services/Player.h"
#include "framework/services/ServiceProvider.h"
#include "platform/profile/MachineProfile.h"

using namespace Vexa::Services;
using testing_support::HrOf;

namespace shutdown_outcomes_test {

// Parses the JSON text as a machine profile named "test.json", with an empty third argument, then
// reads its framework part; that name is the one the error message quotes.
Vexa::StandIn::FrameworkProfile Read(const std::string& json) {
  return Vexa::StandIn::ReadFrameworkProfile(pal::ParseMachineProfile(json, "test.json", {}));
}

// A failure code may be written as a hex string or as a signed decimal, and both compare equal to
// the named codes. Keys that are absent default to S_OK and a delay of 0.
TEST(FrameworkProfile, ReadsTheShutdownOutcomes) {
  const auto p = Read(R"({"framework": {"services": {"teardownFailure": "0x80004005"},
                                        "appContext": {"uninitializeFailure": -2147024891},
                                        "player": {"stopDelayMs": -1}}})");
  EXPECT_EQ(p.teardownFailure, pal::E_FAIL);
  EXPECT_EQ(p.uninitializeFailure, pal::E_ACCESSDENIED);
  EXPECT_EQ(p.playerStopDelayMs, -1);
  const auto defaults = Read("{}");
  EXPECT_EQ(defaults.teardownFailure, pal::S_OK);
  EXPECT_EQ(defaults.uninitializeFailure, pal::S_OK);
  EXPECT_EQ(defaults.playerStopDelayMs, 0);
  // A delay of -1 means never, and any lower value raises ProfileError naming the file, the JSON
  // path and the value found. ADD_FAILURE records a failure if Read returns without raising.
  try {
    Read(R"({"framework": {"player": {"stopDelayMs": -2}}})");
    ADD_FAILURE() << "no error";
  } catch (const pal::ProfileError& e) {
    EXPECT_STREQ(e.what(), "machine profile test.json: at /framework/player/stopDelayMs: expected a delay in milliseconds, "
                           "or -1 for never, found number -2");
  }
}

// Same order check as in ServicesTest: both failures are raised only after their calls are
// journalled.
TEST_F(StandInTest, TeardownAndUninitializeFailWithTheProfilesErrorAfterTheCallIsJournalled) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.teardownFailure = pal::E_FAIL;
  profile.uninitializeFailure = pal::E_ACCESSDENIED;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();
  EXPECT_EQ(HrOf([&] { container->Teardown(); }), pal::E_FAIL);
  EXPECT_EQ(HrOf([] { AppContext::GetAppContext()->Uninitialize(); }), pal::E_ACCESSDENIED);
  EXPECT_LT(IndexOf(L"ServiceProvider.Teardown()"), IndexOf(L"AppContext.Uninitialize()"));
}

// With -1 the stop stays Started, the now-playing item is kept because the stop never ends, and
// the journal records that it never completes.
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

}  // namespace shutdown_outcomes_test
