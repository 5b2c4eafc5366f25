// The stand-in's UI classes: the question dialog and the licence agreement on the terminal, the main page
// with its link navigator, the common resources and the framework's type providers.
#include "StandInFixture.h"
#include "framework/ui/AskUserDialog.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "framework/ui/MainPage.h"
#include "framework/ui/ResourceDictionaries.h"
#include "framework/ui/Window.h"
#include "framework/ui/XamlMetaDataProviders.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/PropertyValue.h"

using namespace Vexa;
using namespace Vexa::UI::Controls;
using testing_support::Called;
using testing_support::ScopedEnv;

TEST_F(StandInTest, AskUserDialogShowsItsTextsAndAnswersThePlatformsResult) {
  // Each case pairs a value of the answer policy in the environment with the result the dialog
  // must give.
  struct Case {
    const char* policy;
    pal::ContentDialogResult expected;
  };
  // Only "primary" yields Primary; "close", an unset policy and "Quit" all yield None, although
  // "Quit" is the close button's text.
  for (const Case& c :
       {Case{"primary", pal::ContentDialogResult::Primary}, Case{"close", pal::ContentDialogResult::None},
        Case{nullptr, pal::ContentDialogResult::None}, Case{"Quit", pal::ContentDialogResult::None}}) {
    // A null value leaves the variable unset for this round, which the failure message labels
    // "(none)".
    ScopedEnv policy("KORVO_DIALOG_ANSWER", c.policy);
    auto dialog = AskUserDialog::Create();
    dialog->Title(pal::Box(L"WebView2 missing"));
    dialog->SetMessage(L"Korvo needs the WebView2 runtime.");
    dialog->PrimaryButtonText(L"More info");
    dialog->CloseButtonText(L"Quit");
    EXPECT_EQ(dialog->ShowAsync().GetResults(), c.expected) << (c.policy ? c.policy : "(none)");
  }
  // Every ShowAsync reaches the terminal, one recorded dialog per case, so four; the first is
  // checked for its texts and for its buttons in the order primary, then close.
  const auto shown = terminal_->Dialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].request.title, L"WebView2 missing");
  EXPECT_EQ(shown[0].request.message, L"Korvo needs the WebView2 runtime.");
  ASSERT_EQ(shown[0].request.buttons.size(), 2u);
  EXPECT_EQ(shown[0].request.buttons[0].text, L"More info");
  EXPECT_EQ(shown[0].request.buttons[1].text, L"Quit");
  EXPECT_TRUE(Called(L"AskUserDialog.SetMessage(\"Korvo needs the WebView2 runtime.\")"));
}

TEST_F(StandInTest, TheLicenceAgreementIsAcceptedOnlyByItsPrimaryButton) {
  // With no answer policy the agreement is not accepted, so the request gives false.
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  EXPECT_FALSE(LicenseAgreementControl::Create()->RequestAcceptanceAsync().GetResults());

  pal::Machine machine = pal::DefaultMachine();
  // The machine's dialog answers are keyed by the dialog's title; answering "Accept" to this title
  // makes the request give true while the scoped machine is installed.
  machine.ui.dialogAnswers[L"License Agreement"] = L"Accept";
  pal::ScopedMachine scoped(machine);
  EXPECT_TRUE(LicenseAgreementControl::Create()->RequestAcceptanceAsync().GetResults());
  EXPECT_TRUE(Called(L"LicenseAgreementControl: accepted true"));
}

TEST_F(StandInTest, TheMainPageRecordsAndPrintsEachLink) {
  auto page = UI::Views::MainPage::Create();
  // The page must be a platform element, or the window element and navigator below are not
  // reachable.
  ASSERT_NE(pal::TryAs<pal::FrameworkElement>(page), nullptr) << "the page is a platform element";
  auto element = page->GetWindowElement();
  EXPECT_NE(pal::TryAs<UI::Controls::IWindowElement>(element), nullptr);
  auto navigator = page->GetLinkNavigator();
  // An empty link is recorded too: both links appear in the order navigated, and a false flag is
  // printed as "(later activation)".
  navigator->NavigateToLinkAsync(L"", true).GetResults();
  navigator->NavigateToLinkAsync(L"korvo://show/42", false).GetResults();
  EXPECT_EQ(Vexa::StandIn::NavigatedLinks(), (std::vector<std::wstring>{L"", L"korvo://show/42"}));
  EXPECT_TRUE(terminal_.Printed(L"framework: main page navigates to \"korvo://show/42\" (later activation)"));
  EXPECT_TRUE(Called(L"MainPage.NavigateToLinkAsync(\"\", true)"));
}

TEST_F(StandInTest, TheCommonResourcesCarryTheLayoutMetrics) {
  auto common = UI::Views::TVCommonResources::Create();
  // The runtime class names are the full dotted names, namespace included.
  EXPECT_EQ(common->GetRuntimeClassName(), L"Vexa.UI.Views.TVCommonResources");
  // The layout metrics are boxed doubles looked up by a string-view key: 1200, 290 and 1680.
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"NormalWindowSnapPoint"))), 1200.0);
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"NavigationOpenPaneWidth"))), 290.0);
  EXPECT_EQ(pal::Unbox<double>(common->Lookup(std::wstring_view(L"MaxContentAreaWidth"))), 1680.0);
  EXPECT_EQ(UI::Views::ThemeResources::Create()->GetRuntimeClassName(), L"Vexa.UI.Views.ThemeResources");
}

TEST_F(StandInTest, TheFrameworksTypeProvidersKnowTheirOwnNamespaceOnly) {
  auto views = UI::Views::XamlMetaDataProvider::Create();
  // The views provider resolves only names in Vexa.UI.Views; a Vexa.UI.Controls name or a name
  // from another namespace gives null.
  auto type = views->GetXamlType(std::wstring_view(L"Vexa.UI.Views.MainPage"));
  ASSERT_NE(type, nullptr);
  // The type it returns activates an instance that is a MainPage.
  EXPECT_NE(pal::TryAs<UI::Views::MainPage>(type->ActivateInstance()), nullptr);
  EXPECT_EQ(views->GetXamlType(std::wstring_view(L"Vexa.UI.Controls.Window")), nullptr);
  EXPECT_EQ(views->GetXamlType(std::wstring_view(L"Korvo.MainWindow")), nullptr);
  // The controls provider does find the Window, here looked up through a TypeName rather than a
  // string view.
  EXPECT_NE(UI::Controls::XamlMetaDataProvider::Create()->GetXamlType(pal::TypeName{L"Vexa.UI.Controls.Window"}),
            nullptr);
}
