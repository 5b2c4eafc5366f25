// The registration of the stand-in framework: every class of the framework boundary, the static classes
// without instances, and a mock registered in place of a static class, reached instead of the stand-in
// until its scope ends.
#include <gmock/gmock.h>

#include "StandInFixture.h"
#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/LoggingService.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Text.h"
#include "support/FrameworkMocks.h"

using namespace Vexa::Services;
using testing_support::Called;
using testing_support::HrOf;

TEST_F(StandInTest, EveryClassOfTheBoundaryIsRegistered) {
  // The names are wide strings because the registry is keyed by the runtime class name, the same
  // form the classes' ClassName constants take.
  for (const wchar_t* name : {L"Vexa.Services.ServiceProvider",
                              L"Vexa.Services.NotificationArgs",
                              L"Vexa.Services.CustomPerformanceEvent",
                              L"Vexa.Services.LoggingService",
                              L"Vexa.Services.Dispatcher",
                              L"Vexa.Services.EventBusFactory",
                              L"Vexa.Services.Player",
                              L"Vexa.Services.AppContext",
                              L"Vexa.Services.TVServices",
                              L"Vexa.UI.ViewModels.TVModels",
                              L"Vexa.UI.Views.TVControls",
                              L"Vexa.UI.LocalizationService",
                              L"Vexa.Services.ApplicationDataService",
                              L"Vexa.Services.TVLogging.TVLoggingManager",
                              L"Vexa.Services.CommonModels.MainPageViewModel",
                              L"Vexa.UI.ViewModels.CustomPageViewModelFactory",
                              L"Vexa.Services.CommonModels.ActionHelper",
                              L"Vexa.UI.Views.UIBroker",
                              L"Vexa.UI.Controls.Window",
                              L"Vexa.UI.Controls.AskUserDialog",
                              L"Vexa.UI.Controls.LicenseAgreementControl",
                              L"Vexa.UI.Views.MainPage",
                              L"Vexa.UI.Views.ThemeResources",
                              L"Vexa.UI.Views.TVCommonResources",
                              L"Vexa.UI.Controls.XamlMetaDataProvider",
                              L"Vexa.UI.Views.XamlMetaDataProvider",
                              L"Vexa.UI.Views.VideoPlaybackWindow",
                              L"Vexa.Services.CommonModels.VideoPlaybackViewModel",
                              L"Vexa.UI.Views.VideoPlaybackPage",
                              L"Vexa.Services.CommonModels.ClipSequenceViewModel",
                              L"Vexa.UI.ViewModels.JsonPageViewModel",
                              L"Vexa.UI.Views.JsonPage",
                              L"Vexa.UI.ViewModels.ParserFactory",
                              L"Vexa.UI.ViewModels.Patcher"})
    EXPECT_TRUE(pal::IsActivationFactoryRegistered(name)) << pal::ToUtf8(name);
  // Static classes have no instances.
  EXPECT_EQ(HrOf([] { pal::ActivateInstance(LoggingService::ClassName); }), pal::E_NOTIMPL);
}

// Mocks take the place of two static classes, registered under the class's own name, and of the
// controls library through its own scoped holder. Calls made inside the braces must reach the
// mocks.
TEST_F(StandInTest, StaticsReachAMockInPlaceOfTheStandIn) {
  auto logging = std::make_shared<mocks::MockLoggingServiceStatics>();
  auto services = std::make_shared<mocks::MockModuleStatics>();
  auto library = std::make_shared<mocks::MockControlsLibrary>();
  EXPECT_CALL(*logging, Log(0, 2, std::wstring(L"boom")));
  EXPECT_CALL(*services, Initialize());
  EXPECT_CALL(*library, Startup());
  {
    pal::ScopedActivationFactory scopedLogging(LoggingService::ClassName, logging);
    pal::ScopedActivationFactory scopedServices(TVServices::ClassName, services);
    Korvo::Controls::ScopedControlsLibrary scopedLibrary(library);
    // The calls go through the same static entry points the product uses, not through the mocks,
    // so the test proves that the lookup by class name picks up the replacement.
    LoggingService::Log(0, 2, L"boom");
    TVServices::Initialize();
    Korvo::Controls::Module::Startup();
  }
  // The stand-in is back.
  TVServices::Initialize();
  // This shows only that the call after the scope was journalled; it does not check that the call
  // inside the scope stayed out of the journal.
  EXPECT_TRUE(Called(L"TVServices.Initialize()"));
}
