// The stand-in framework's shared state: the journal shows the calls in order, and the profile decides
// what the framework gives.
#include "StandInFixture.h"
#include "framework/Modules.h"
#include "framework/services/AppContext.h"
#include "framework/services/MainPageViewModel.h"
#include "framework/services/ServiceBridge.h"
#include "framework/services/ServiceProvider.h"
#include "framework/services/TVLoggingManager.h"
#include "framework/ui/LocalizationService.h"
#include "framework/ui/MainPage.h"
#include "framework/ui/UIBroker.h"

using namespace Vexa;
using namespace Vexa::Services;
using testing_support::HrOf;
using Vexa::Services::CommonModels::MainPageViewModel;

TEST_F(StandInTest, TheJournalShowsTheCallsInOrder) {
  // Creating the container is itself journalled, as the first entry.
  auto container = ServiceProvider::Create();
  UI::Views::UIBroker::SetServiceProvider(container);
  TVServices::Initialize();
  UI::ViewModels::TVModels::Initialize();
  UI::Views::TVControls::Initialize();
  UI::Views::TVControls::Uninitialize();
  AppContext::GetAppContext()->Initialize();
  // The expectation is the whole journal, so it must hold exactly these seven calls, each in the
  // order made.
  EXPECT_EQ(Vexa::StandIn::Calls(),
            (std::vector<std::wstring>{L"ServiceProvider created", L"UIBroker.SetServiceProvider(container)",
                                       L"TVServices.Initialize()", L"TVModels.Initialize()", L"TVControls.Initialize()",
                                       L"TVControls.Uninitialize()", L"AppContext.Initialize()"}));
}

TEST_F(StandInTest, TheProfileDecidesWhatTheFrameworkGives) {
  auto container = ServiceProvider::Create();
  // With the default profile the framework gives a host context, a view model and a logging
  // manager, but the bridge has no data source.
  EXPECT_NE(container->GetHostContext(), nullptr);
  EXPECT_NE(MainPageViewModel::CreateAsync(container).GetResults(), nullptr);
  EXPECT_NE(TVLogging::TVLoggingManager::GetLoggingManager(), nullptr);
  EXPECT_EQ(pal::As<IServiceBridge>(container->GetServiceBridge())->GetDataSource(), nullptr);

  Vexa::StandIn::FrameworkProfile profile;
  // The chained assignment sets all four flags to false, so each of those objects is then given as
  // null.
  profile.hostContext = profile.mainPageViewModel = profile.loggingManager = profile.linkNavigator = false;
  profile.dataSourceTexts = std::map<std::wstring, std::wstring>{{L"tab", L"text"}};
  profile.rightToLeft = true;
  // Configure also governs the container created before it: the same container now answers as the
  // new profile says.
  Vexa::StandIn::Configure(profile);
  EXPECT_EQ(container->GetHostContext(), nullptr);
  EXPECT_EQ(MainPageViewModel::CreateAsync(container).GetResults(), nullptr);
  EXPECT_EQ(TVLogging::TVLoggingManager::GetLoggingManager(), nullptr);
  EXPECT_EQ(UI::Views::MainPage::Create()->GetLinkNavigator(), nullptr);
  EXPECT_EQ(UI::LocalizationService::GetFlowDirection(), pal::FlowDirection::RightToLeft);

  auto source = pal::As<IServiceBridge>(container->GetServiceBridge())->GetDataSource();
  ASSERT_NE(source, nullptr);
  // FetchAsync answers by its first argument alone; the second, "arg", does not change the text
  // found.
  EXPECT_EQ(source->FetchAsync(L"tab", L"arg").GetResults(), L"text");
  // A key missing from the map fails with the HRESULT made from ERROR_NOT_FOUND, which HrOf
  // catches and answers.
  EXPECT_EQ(HrOf([&] { source->FetchAsync(L"other", L"").GetResults(); }),
            pal::HRESULT_FROM_WIN32(pal::ERROR_NOT_FOUND));
}
