// The stand-in's application data: the framework's local settings keep the types the profile gives them.
#include "StandInFixture.h"
#include "framework/services/ApplicationDataService.h"
#include "platform/runtime/PropertyValue.h"

using namespace Vexa::Services;

TEST_F(StandInTest, TheFrameworksLocalSettingsKeepTheirTypes) {
  Vexa::StandIn::FrameworkProfile profile;
  // Three local settings of different variant types: a Boolean, a string that spells true, and an
  // integer.
  profile.localSettings = {{L"tv-splashscreen-enable", true}, {L"as-text", std::wstring(L"true")}, {L"as-number", 1}};
  Vexa::StandIn::Configure(profile);
  auto values = ApplicationDataService::GetApplicationData()->LocalSettings()->Values();
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"tv-splashscreen-enable")), true);
  // The string is not converted: unboxing it as bool gives nullopt.
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"as-text")), std::nullopt);
  EXPECT_EQ(pal::TryUnbox<std::int32_t>(values->Lookup(L"as-number")), 1);
  // A key the profile does not give is absent.
  EXPECT_FALSE(values->HasKey(L"absent"));
}
