// The stand-in controls library: its type provider knows its three types, and its module starts and
// shuts down.
#include "StandInFixture.h"
#include "framework/controls/KorvoControls.h"
#include "platform/ui/ResourceDictionary.h"

using testing_support::IndexOf;

TEST_F(StandInTest, TheControlsLibraryKnowsItsThreeTypes) {
  auto provider = Korvo::Controls::ViewsXamlMetadataProvider();
  // Lookup by string view; this type activates as a ResourceDictionary and not as an element.
  auto resources = provider->GetXamlType(std::wstring_view(L"Korvo.Controls.TVCommonResources"));
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(pal::TryAs<pal::ResourceDictionary>(resources->ActivateInstance()), nullptr);
  // Each of the other two activates as a FrameworkElement whose runtime class name equals the name
  // it was looked up by.
  for (const wchar_t* name : {L"Korvo.Controls.SplashScreen", L"Korvo.Controls.DiagnosticsDisplay"}) {
    auto type = provider->GetXamlType(pal::TypeName{name});
    ASSERT_NE(type, nullptr);
    auto element = pal::TryAs<pal::FrameworkElement>(type->ActivateInstance());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetRuntimeClassName(), name);
  }
  // An unknown name gives nullptr rather than an error.
  EXPECT_EQ(provider->GetXamlType(std::wstring_view(L"Korvo.Controls.Nothing")), nullptr);
  Korvo::Controls::Module::Startup();
  Korvo::Controls::Module::Shutdown();
  // IndexOf gives positions in the journal, so this checks that Startup was recorded before
  // Shutdown.
  EXPECT_LT(IndexOf(L"Korvo.Controls.Module.Startup()"), IndexOf(L"Korvo.Controls.Module.Shutdown()"));
}
