#include <gmock/gmock.h>

#include "StandInFixture.h"
#include "framework/Modules.h"
#include "framework/controls/KorvoControls.h"
#include "framework/services/ActivityService.h"
#include "framework/services/AppContext.h"
#include "framework/services/ApplicationDataService.h"
#include "framework/services/DialogService.h"
#include "framework/services/HostContext.h"
#include "framework/services/LoggingService.h"
#include "framework/services/MainPageViewModel.h"
#include "framework/services/NotificationService.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/ui/ContentParsing.h"
#include "framework/ui/MainPage.h"
#include "framework/ui/ResourceDictionaries.h"
#include "framework/ui/UIBroker.h"
#include "framework/ui/XamlMetaDataProviders.h"
#include "support/FrameworkMocks.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"

using namespace Vexa;
using namespace Vexa::Services;
using Vexa::Services::CommonModels::MainPageViewModel;
using testing_support::HrOf;
using testing_support::ScopedEnv;

// Same registration check as in RegisterTest: every listed name has a factory, and the static
// LoggingService refuses instances with E_NOTIMPL.
TEST_F(StandInTest, EveryClassOfTheBoundaryIsRegistered) {
  for (const wchar_t* name :
       {L"Vexa.Services.ServiceProvider", L"Vexa.Services.NotificationArgs", L"Vexa.Services.CustomPerformanceEvent",
        L"Vexa.Services.LoggingService", L"Vexa.Services.Dispatcher", L"Vexa.Services.EventBusFactory",
        L"Vexa.Services.Player", L"Vexa.Services.AppContext", L"Vexa.Services.TVServices",
        L"Vexa.UI.ViewModels.TVModels", L"Vexa.UI.Views.TVControls", L"Vexa.UI.LocalizationService",
        L"Vexa.Services.ApplicationDataService", L"Vexa.Services.TVLogging.TVLoggingManager",
        L"Vexa.Services.CommonModels.MainPageViewModel", L"Vexa.UI.ViewModels.CustomPageViewModelFactory",
        L"Vexa.Services.CommonModels.ActionHelper", L"Vexa.UI.Views.UIBroker", L"Vexa.UI.Controls.Window",
        L"Vexa.UI.Controls.AskUserDialog", L"Vexa.UI.Controls.LicenseAgreementControl", L"Vexa.UI.Views.MainPage",
        L"Vexa.UI.Views.ThemeResources", L"Vexa.UI.Views.TVCommonResources", L"Vexa.UI.Controls.XamlMetaDataProvider",
        L"Vexa.UI.Views.XamlMetaDataProvider", L"Vexa.UI.Views.VideoPlaybackWindow",
        L"Vexa.Services.CommonModels.VideoPlaybackViewModel", L"Vexa.UI.Views.VideoPlaybackPage",
        L"Vexa.Services.CommonModels.ClipSequenceViewModel", L"Vexa.UI.ViewModels.JsonPageViewModel",
        L"Vexa.UI.Views.JsonPage", L"Vexa.UI.ViewModels.ParserFactory", L"Vexa.UI.ViewModels.Patcher"})
    EXPECT_TRUE(pal::IsActivationFactoryRegistered(name)) << pal::ToUtf8(name);
  // Static classes have no instances.
  EXPECT_EQ(HrOf([] { pal::ActivateInstance(LoggingService::ClassName); }), pal::E_NOTIMPL);
}

// The comparison is exact and ordered, starting with the container's creation, so any extra or
// reordered entry fails. The container passed to SetServiceProvider is journalled as "container".
TEST_F(StandInTest, TheJournalShowsTheCallsInOrder) {
  auto container = ServiceProvider::Create();
  UI::Views::UIBroker::SetServiceProvider(container);
  TVServices::Initialize();
  UI::ViewModels::TVModels::Initialize();
  UI::Views::TVControls::Initialize();
  UI::Views::TVControls::Uninitialize();
  AppContext::GetAppContext()->Initialize();
  EXPECT_EQ(Vexa::StandIn::Calls(),
            (std::vector<std::wstring>{L"ServiceProvider created", L"UIBroker.SetServiceProvider(container)",
                                       L"TVServices.Initialize()", L"TVModels.Initialize()", L"TVControls.Initialize()",
                                       L"TVControls.Uninitialize()", L"AppContext.Initialize()"}));
}

// The defaults come first: host context, main page view model and logging manager exist, and the
// data source is null. Configure is then called after the container exists, and the same container
// answers differently, so the profile is consulted at each call and not only at creation.
TEST_F(StandInTest, TheProfileDecidesWhatTheFrameworkGives) {
  auto container = ServiceProvider::Create();
  EXPECT_NE(container->GetHostContext(), nullptr);
  EXPECT_NE(MainPageViewModel::CreateAsync(container).GetResults(), nullptr);
  EXPECT_NE(TVLogging::TVLoggingManager::GetLoggingManager(), nullptr);
  EXPECT_EQ(pal::As<IServiceBridge>(container->GetServiceBridge())->GetDataSource(), nullptr);

  Vexa::StandIn::FrameworkProfile profile;
  // Chained assignment sets all four flags false at once.
  profile.hostContext = profile.mainPageViewModel = profile.loggingManager = profile.linkNavigator = false;
  profile.dataSourceTexts = std::map<std::wstring, std::wstring>{{L"tab", L"text"}};
  profile.rightToLeft = true;
  Vexa::StandIn::Configure(profile);
  EXPECT_EQ(container->GetHostContext(), nullptr);
  EXPECT_EQ(MainPageViewModel::CreateAsync(container).GetResults(), nullptr);
  EXPECT_EQ(TVLogging::TVLoggingManager::GetLoggingManager(), nullptr);
  EXPECT_EQ(UI::Views::MainPage::Create()->GetLinkNavigator(), nullptr);
  EXPECT_EQ(UI::LocalizationService::GetFlowDirection(), pal::FlowDirection::RightToLeft);

  // Setting dataSourceTexts brings a data source. FetchAsync returns the text stored under its
  // first argument, here regardless of "arg", and an unknown key fails with
  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
  auto source = pal::As<IServiceBridge>(container->GetServiceBridge())->GetDataSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->FetchAsync(L"tab", L"arg").GetResults(), L"text");
  EXPECT_EQ(HrOf([&] { source->FetchAsync(L"other", L"").GetResults(); }), pal::HRESULT_FROM_WIN32(pal::ERROR_NOT_FOUND));
}

// Each setting keeps its type. The bool true unboxes as bool, and the text "true" does not, so
// TryUnbox gives nullopt. The number 1 unboxes as a 32-bit integer, and a key never set is absent.
TEST_F(StandInTest, TheFrameworksLocalSettingsKeepTheirTypes) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.localSettings = {{L"tv-splashscreen-enable", true}, {L"as-text", std::wstring(L"true")}, {L"as-number", 1}};
  Vexa::StandIn::Configure(profile);
  auto values = ApplicationDataService::GetApplicationData()->LocalSettings()->Values();
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"tv-splashscreen-enable")), true);
  EXPECT_EQ(pal::TryUnbox<bool>(values->Lookup(L"as-text")), std::nullopt);
  EXPECT_EQ(pal::TryUnbox<std::int32_t>(values->Lookup(L"as-number")), 1);
  EXPECT_FALSE(values->HasKey(L"absent"));
}

// Start raises one AgentStatus notice, each SetAgentStatus raises another, and HandleAgentStatus
// is checked only in the journal.
TEST_F(StandInTest, AgentStatusIsAnnouncedAfterTheServicesStartedAndWhenItChanges) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.agentStatus = 5;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();
  std::vector<std::wstring> changes;
  container->PropertyChanged([&](pal::ObjectPtr sender, auto args) {
    EXPECT_EQ(sender, pal::ObjectPtr(container));
    changes.push_back(args->PropertyName());
  });
  EXPECT_TRUE(changes.empty());
  container->StartAsync().GetResults();
  EXPECT_EQ(changes, std::vector<std::wstring>{L"AgentStatus"});
  EXPECT_EQ(container->AgentStatus(), 5);

  Vexa::StandIn::SetAgentStatus(0);
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(container->AgentStatus(), 0);
  container->HandleAgentStatus(5);
  EXPECT_TRUE(Called(L"ServiceProvider.HandleAgentStatus(5)"));
}

// Each action completes with its own failure from the profile, raised by GetResults.
TEST_F(StandInTest, FailingServicesCompleteTheirActionsWithTheProfilesError) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.startFailure = pal::E_ACCESSDENIED;
  profile.stopFailure = pal::E_FAIL;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();
  EXPECT_EQ(HrOf([&] { container->StartAsync().GetResults(); }), pal::E_ACCESSDENIED);
  EXPECT_EQ(HrOf([&] { container->StopAsync().GetResults(); }), pal::E_FAIL);
}

// Only the cancellable converting activity is ended, and only when the environment answers
// "primary". With "close" the result is 0 and both activities remain.
TEST_F(StandInTest, AConfirmedQuitEndsTheFirstCancellableActivity) {
  Vexa::StandIn::SetActivities({{BlockingReason::eCDBurning, false}, {BlockingReason::eConverting, true}});
  auto container = ServiceProvider::Create();
  auto activities = container->GetActivityService();
  auto presenter = pal::As<IDialogService>(container->GetDialogService())->GetDialogPresenter();
  ASSERT_EQ(activities->BlockingActivities()->Size(), 2u);

  {
    ScopedEnv policy("KORVO_DIALOG_ANSWER", "close");
    auto result = presenter->ShowDialogAsync(L"Title", L"Message", L"Quit", L"", L"Don't quit", nullptr, 3, false);
    EXPECT_EQ(result.GetResults().Result, 0);
    EXPECT_EQ(activities->BlockingActivities()->Size(), 2u);
  }
  ScopedEnv policy("KORVO_DIALOG_ANSWER", "primary");
  EXPECT_EQ(presenter->ShowDialogAsync(L"Title", L"Message", L"Quit", L"", L"Don't quit", nullptr, 3, false).GetResults(),
            (DialogResult{1, 0}));
  auto remaining = activities->BlockingActivities();
  ASSERT_EQ(remaining->Size(), 1u);
  EXPECT_EQ(remaining->GetAt(0)->Reason(), BlockingReason::eCDBurning);
  EXPECT_EQ(activities->AllDownloadsAction(), ASAllDownloadsAction::eNone);
  Vexa::StandIn::SetDownloadsRunning(true);
  EXPECT_EQ(activities->AllDownloadsAction(), ASAllDownloadsAction::ePauseAll);
  Vexa::StandIn::SetActivities({});
  EXPECT_EQ(activities->BlockingActivities(), nullptr);
}

// The kind is journalled as a number and the boxed data as quoted text.
TEST_F(StandInTest, TheNotificationServiceReceivesKindAndData) {
  auto container = ServiceProvider::Create();
  container->GetNotificationService()->HandleNotificationAsync(NotificationArgs::Create(7, pal::Box(L"{\"a\":1}"))).GetResults();
  EXPECT_TRUE(Called(LR"(NotificationService.HandleNotificationAsync(kind 7, "{"a":1}"))"));
}

// The page must be a platform element, and its window element must implement IWindowElement. Every
// navigation is recorded in order, the empty link included. The link navigated with false prints
// "(later activation)", and the empty one with true is journalled with its flag.
TEST_F(StandInTest, TheMainPageRecordsAndPrintsEachLink) {
  auto page = UI::Views::MainPage::Create();
  ASSERT_NE(pal::TryAs<pal::FrameworkElement>(page), nullptr) << "the page is a platform element";
  auto element = page->GetWindowElement();
  EXPECT_NE(pal::TryAs<UI::Controls::IWindowElement>(element), nullptr);
  auto navigator = page->GetLinkNavigator();
  navigator->NavigateToLinkAsync(L"", true).GetResults();
  navigator->NavigateToLinkAsync(L"korvo://show/42", false).GetResults();
  EXPECT_EQ(Vexa::StandIn::NavigatedLinks(), (std::vector<std::wstring>{L"", L"korvo://show/42"}));
  EXPECT_TRUE(terminal_.Printed(L"framework: main page navigates to \"korvo://show/42\" (later activation)"));
  EXPECT_TRUE(Called(L"MainPage.NavigateToLinkAsync(\"\", true)"));
}

// The three layout metrics are boxed doubles, since Unbox<double> is used to read them: 1200, 290
// and 1680. Both dictionaries report their own runtime class names.
TEST_F(StandInTest, TheCommonResourcesCarryTheLayoutMetrics) {
  auto common = UI::Views::TVCommonResources::Create();
  EXPECT_EQ(common->GetRuntimeClassName(), L"Vexa.UI.Views.TVCommonResources");
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"NormalWindowSnapPoint"))), 1200.0);
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"NavigationOpenPaneWidth"))), 290.0);
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"MaxContentAreaWidth"))), 1680.0);
  EXPECT_EQ(UI::Views::ThemeResources::Create()->GetRuntimeClassName(), L"Vexa.UI.Views.ThemeResources");
}

// The views provider resolves only Vexa.UI.Views names: the Controls window and a Korvo name both
// give null there, while the controls provider finds the window. Lookups accept either a string
// view or a TypeName.
TEST_F(StandInTest, TheFrameworksTypeProvidersKnowTheirOwnNamespaceOnly) {
  auto views = UI::Views::XamlMetaDataProvider::Create();
  auto type = views->GetXamlType(std::wstring_view(L"Vexa.UI.Views.MainPage"));
  ASSERT_NE(type, nullptr);
  EXPECT_NE(pal::TryAs<UI::Views::MainPage>(type->ActivateInstance()), nullptr);
  EXPECT_EQ(views->GetXamlType(std::wstring_view(L"Vexa.UI.Controls.Window")), nullptr);
  EXPECT_EQ(views->GetXamlType(std::wstring_view(L"Korvo.MainWindow")), nullptr);
  EXPECT_NE(UI::Controls::XamlMetaDataProvider::Create()->GetXamlType(pal::TypeName{L"Vexa.UI.Controls.Window"}), nullptr);
}

// The Korvo controls provider knows three types. TVCommonResources activates as a
// ResourceDictionary, and SplashScreen and DiagnosticsDisplay activate as elements whose runtime
// class name equals the requested name. Any other name gives null, and Startup and Shutdown are
// journalled in call order.
TEST_F(StandInTest, TheControlsLibraryKnowsItsThreeTypes) {
  auto provider = Korvo::Controls::ViewsXamlMetadataProvider();
  auto resources = provider->GetXamlType(std::wstring_view(L"Korvo.Controls.TVCommonResources"));
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(pal::TryAs<pal::ResourceDictionary>(resources->ActivateInstance()), nullptr);
  for (const wchar_t* name : {L"Korvo.Controls.SplashScreen", L"Korvo.Controls.DiagnosticsDisplay"}) {
    auto type = provider->GetXamlType(pal::TypeName{name});
    ASSERT_NE(type, nullptr);
    auto element = pal::TryAs<pal::FrameworkElement>(type->ActivateInstance());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetRuntimeClassName(), name);
  }
  EXPECT_EQ(provider->GetXamlType(std::wstring_view(L"Korvo.Controls.Nothing")), nullptr);
  Korvo::Controls::Module::Startup();
  Korvo::Controls::Module::Shutdown();
  EXPECT_LT(IndexOf(L"Korvo.Controls.Module.Startup()"), IndexOf(L"Korvo.Controls.Module.Shutdown()"));
}

// The cache item fetched before MarkStale turns stale afterwards, so the item shares state with
// the cache. Equal content yields an empty patch, and null new content yields no patch. Different
// content yields a patch, after whose Apply and MarkRefreshed the item reads "new" and is fresh
// again.
TEST_F(StandInTest, ParserPatcherAndCacheWorkTogether) {
  auto container = ServiceProvider::Create();
  auto parser = UI::ViewModels::ParserFactory::CreateParser(container);
  auto cached = parser->Parse(L"old");
  auto cache = Vexa::StandIn::MakeDynamicPlayerTabsCache();
  EXPECT_EQ(cache->GetCacheItem(L"tab"), nullptr);
  cache->StoreContent(L"tab", cached);
  auto item = cache->GetCacheItem(L"tab");
  EXPECT_FALSE(item->IsStale());
  cache->MarkStale(L"tab");
  EXPECT_TRUE(item->IsStale());

  EXPECT_TRUE(UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, parser->Parse(L"old")).GetResults()->IsEmpty());
  EXPECT_EQ(UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, nullptr).GetResults(), nullptr);
  auto patch = UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, parser->Parse(L"new")).GetResults();
  ASSERT_FALSE(patch->IsEmpty());
  patch->Apply();
  item->MarkRefreshed();
  EXPECT_EQ(Vexa::StandIn::ContentText(item->CachedContent()), L"new");
  EXPECT_FALSE(item->IsStale());
}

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
    LoggingService::Log(0, 2, L"boom");
    TVServices::Initialize();
    Korvo::Controls::Module::Startup();
  }
  // The stand-in is back.
  TVServices::Initialize();
  EXPECT_TRUE(Called(L"TVServices.Initialize()"));
}
