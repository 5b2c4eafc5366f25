// The stand-in's static classes: the framework's local settings keep their types, a player stop that the
// profile makes endless stays pending, and a mock registered in place of a static class is reached
// instead of the stand-in until its scope ends.
#include <gmock/gmock.h>

#include "StandInFixture.h"
#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/ApplicationDataService.h"
#include "framework/services/LoggingService.h"
#include "framework/services/Player.h"
#include "platform/runtime/PropertyValue.h"
#include "support/FrameworkMocks.h"

using namespace Vexa::Services;
using testing_support::Called;

// The three values are stored as a bool, a wide string and an int, and each comes back only as the
// type it was stored with.
TEST_F(StandInTest, TheFrameworksLocalSettingsKeepTheirTypes) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.localSettings = {{L"tv-splashscreen-enable", true}, {L"as-text", std::wstring(L"true")}, {L"as-number", 1}};
  Vexa::StandIn::Configure(profile);
  auto values = ApplicationDataService::GetApplicationData()->LocalSettings()->Values();
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"tv-splashscreen-enable")), true);
  // The text "true" does not unbox as a bool: TryUnbox answers nullopt on a type mismatch and does
  // not convert the text.
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"as-text")), std::nullopt);
  EXPECT_EQ(pal::TryUnbox<std::int32_t>(values->Lookup(L"as-number")), 1);
  EXPECT_FALSE(values->HasKey(L"absent"));
}

TEST_F(StandInTest, APlayerStopThatNeverCompletesStaysPending) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.nowPlaying = true;
  // A negative delay, -1 here, is how the profile makes the stop endless; a playing item is needed
  // so there is something to stop.
  profile.playerStopDelayMs = -1;
  Vexa::StandIn::Configure(profile);
  auto stop = Player::GetPlayer()->StopPlaybackAsync();
  // Because the stop never completes, the operation stays Started and the now-playing item below
  // is still present.
  EXPECT_EQ(stop.Status(), pal::AsyncStatus::Started);
  EXPECT_NE(Player::GetPlayer()->GetNowPlayingItem(), nullptr);
  EXPECT_TRUE(Called(L"Player: the stop never completes"));
}

TEST_F(StandInTest, StaticsReachAMockInPlaceOfTheStandIn) {
  auto logging = std::make_shared<mocks::MockLoggingServiceStatics>();
  auto services = std::make_shared<mocks::MockModuleStatics>();
  auto library = std::make_shared<mocks::MockControlsLibrary>();
  // All three expectations are set before the scoped registrations, and each must be met by the
  // calls made inside the block.
  EXPECT_CALL(*logging, Log(0, 2, std::wstring(L"boom")));
  EXPECT_CALL(*services, Initialize());
  EXPECT_CALL(*library, Startup());
  {
    pal::ScopedActivationFactory scopedLogging(LoggingService::ClassName, logging);
    pal::ScopedActivationFactory scopedServices(TVServices::ClassName, services);
    Korvo::Controls::ScopedControlsLibrary scopedLibrary(library);
    LoggingService::Log(0, 2, L"boom");
    TVServices::Initialize();
    Korvo::Controls::Module::Startup();
  }
  // The stand-in is back.
  TVServices::Initialize();
  EXPECT_TRUE(Called(L"TVServices.Initialize()"));
}
