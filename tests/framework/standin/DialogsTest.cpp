#include "StandInFixture.h"
#include "framework/ui/AskUserDialog.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/PropertyValue.h"

using namespace Vexa::UI::Controls;
using testing_support::ScopedEnv;

TEST_F(StandInTest, AskUserDialogShowsItsTextsAndAnswersThePlatformsResult) {
  struct Case {
    const char* policy;
    pal::ContentDialogResult expected;
  };
  // Only "primary" gives Primary; "close", an unset variable and the close button's own text
  // "Quit" all give None.
  for (const Case& c : {Case{"primary", pal::ContentDialogResult::Primary}, Case{"close", pal::ContentDialogResult::None},
                        Case{nullptr, pal::ContentDialogResult::None}, Case{"Quit", pal::ContentDialogResult::None}}) {
    // A null value leaves the variable unset for this case.
    ScopedEnv policy("KORVO_DIALOG_ANSWER", c.policy);
    auto dialog = AskUserDialog::Create();
    dialog->Title(pal::Box(L"WebView2 missing"));
    dialog->SetMessage(L"Korvo needs the WebView2 runtime.");
    dialog->PrimaryButtonText(L"More info");
    dialog->CloseButtonText(L"Quit");
    // The policy is streamed so that a failure names its case.
    EXPECT_EQ(dialog->ShowAsync().GetResults(), c.expected) << (c.policy ? c.policy : "(none)");
  }
  const auto shown = terminal_->Dialogs();
  // One record for each of the four shows, in order.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].request.title, L"WebView2 missing");
  EXPECT_EQ(shown[0].request.message, L"Korvo needs the WebView2 runtime.");
  ASSERT_EQ(shown[0].request.buttons.size(), 2u);
  EXPECT_EQ(shown[0].request.buttons[0].text, L"More info");
  EXPECT_EQ(shown[0].request.buttons[1].text, L"Quit");
  EXPECT_TRUE(Called(L"AskUserDialog.SetMessage(\"Korvo needs the WebView2 runtime.\")"));
}

TEST_F(StandInTest, TheLicenceAgreementIsAcceptedOnlyByItsPrimaryButton) {
  // With no policy the agreement is not accepted.
  ScopedEnv noPolicy("KORVO_DIALOG_ANSWER", nullptr);
  EXPECT_FALSE(LicenseAgreementControl::Create()->RequestAcceptanceAsync().GetResults());

  pal::Machine machine = pal::DefaultMachine();
  // The answers are keyed by the dialog's title and name the button text to press.
  machine.ui.dialogAnswers[L"License Agreement"] = L"Accept";
  pal::ScopedMachine scoped(machine);
  EXPECT_TRUE(LicenseAgreementControl::Create()->RequestAcceptanceAsync().GetResults());
  EXPECT_TRUE(Called(L"LicenseAgreementControl: accepted true"));
}
