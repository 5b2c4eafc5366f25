// The stand-in service container and the services it hands out: the agent status, starts and stops that
// fail with the profile's error, a teardown that fails before the application context's uninitialize,
// the quit question that ends a cancellable activity, and notifications.
#include "StandInFixture.h"
#include "framework/services/ActivityService.h"
#include "framework/services/AppContext.h"
#include "framework/services/DialogService.h"
#include "framework/services/NotificationService.h"
#include "framework/services/ServiceProvider.h"

using namespace Vexa::Services;
using testing_support::Called;
using testing_support::HrOf;
using testing_support::IndexOf;
using testing_support::ScopedEnv;

// No notice is raised when the handler is attached. Starting raises exactly one AgentStatus notice
// carrying the profile's value 5, and each later SetAgentStatus raises one more: 1 becomes 2 after
// the change to 0.
TEST_F(StandInTest, AgentStatusIsAnnouncedAfterTheServicesStartedAndWhenItChanges) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.agentStatus = 5;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();
  std::vector<std::wstring> changes;
  // The sender must be the container itself, compared as a plain object pointer.
  container->PropertyChanged([&](pal::ObjectPtr sender, auto args) {
    EXPECT_EQ(sender, pal::ObjectPtr(container));
    changes.push_back(args->PropertyName());
  });
  EXPECT_TRUE(changes.empty());
  // GetResults returns only once the start has finished, so the notice must already be in changes
  // by the next line.
  container->StartAsync().GetResults();
  EXPECT_EQ(changes, std::vector<std::wstring>{L"AgentStatus"});
  EXPECT_EQ(container->AgentStatus(), 5);

  Vexa::StandIn::SetAgentStatus(0);
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(container->AgentStatus(), 0);
  // Only the journal entry is checked here; the test does not look at AgentStatus or the notices
  // after HandleAgentStatus.
  container->HandleAgentStatus(5);
  EXPECT_TRUE(Called(L"ServiceProvider.HandleAgentStatus(5)"));
}

// Start and stop each carry their own failure from the profile, and GetResults raises it for HrOf
// to read.
TEST_F(StandInTest, FailingServicesCompleteTheirActionsWithTheProfilesError) {
  Vexa::StandIn::FrameworkProfile profile;
  profile.startFailure = pal::E_ACCESSDENIED;
  profile.stopFailure = pal::E_FAIL;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();
  EXPECT_EQ(HrOf([&] { container->StartAsync().GetResults(); }), pal::E_ACCESSDENIED);
  EXPECT_EQ(HrOf([&] { container->StopAsync().GetResults(); }), pal::E_FAIL);
}

// Both calls fail, yet IndexOf finds both journal entries, with Teardown first. This shows that
// each failure is raised after its call is journalled.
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

// Two activities are blocking, and only the second, converting, is cancellable. The dialog's
// answer comes from KORVO_DIALOG_ANSWER: "close" gives Result 0 and leaves both activities, while
// "primary" gives {1, 0} and ends the converting one, leaving CD burning.
TEST_F(StandInTest, AConfirmedQuitEndsTheFirstCancellableActivity) {
  Vexa::StandIn::SetActivities({{BlockingReason::eCDBurning, false}, {BlockingReason::eConverting, true}});
  auto container = ServiceProvider::Create();
  auto activities = container->GetActivityService();
  auto presenter = pal::As<IDialogService>(container->GetDialogService())->GetDialogPresenter();
  ASSERT_EQ(activities->BlockingActivities()->Size(), 2u);

  {
    // Scoped to this block, so the "primary" answer below is set on its own.
    ScopedEnv policy("KORVO_DIALOG_ANSWER", "close");
    // The arguments after the button texts are passed as the test's caller would; only the answer
    // from the environment decides the result here.
    auto result = presenter->ShowDialogAsync(L"Title", L"Message", L"Quit", L"", L"Don't quit", nullptr, 3, false);
    EXPECT_EQ(result.GetResults().Result, 0);
    EXPECT_EQ(activities->BlockingActivities()->Size(), 2u);
  }
  ScopedEnv policy("KORVO_DIALOG_ANSWER", "primary");
  EXPECT_EQ(
      presenter->ShowDialogAsync(L"Title", L"Message", L"Quit", L"", L"Don't quit", nullptr, 3, false).GetResults(),
      (DialogResult{1, 0}));
  auto remaining = activities->BlockingActivities();
  ASSERT_EQ(remaining->Size(), 1u);
  EXPECT_EQ(remaining->GetAt(0)->Reason(), BlockingReason::eCDBurning);
  EXPECT_EQ(activities->AllDownloadsAction(), ASAllDownloadsAction::eNone);
  Vexa::StandIn::SetDownloadsRunning(true);
  EXPECT_EQ(activities->AllDownloadsAction(), ASAllDownloadsAction::ePauseAll);
  // An empty list of activities yields a null collection, not an empty one.
  Vexa::StandIn::SetActivities({});
  EXPECT_EQ(activities->BlockingActivities(), nullptr);
}

// The raw string literal lets the expected entry hold the JSON quotes unescaped. The journal shows
// the kind as a number and the boxed text in quotes.
TEST_F(StandInTest, TheNotificationServiceReceivesKindAndData) {
  auto container = ServiceProvider::Create();
  container->GetNotificationService()
      ->HandleNotificationAsync(NotificationArgs::Create(7, pal::Box(L"{\"a\":1}")))
      .GetResults();
  EXPECT_TRUE(Called(LR"(NotificationService.HandleNotificationAsync(kind 7, "{"a":1}"))"));
}
