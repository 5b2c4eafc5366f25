// The warning-dialog pattern of every dialog of the start-up checks and the alerts: the order of the
// dialog's calls and its texts (through a mock dialog), the alerts completing whatever the answer, and
// a failing dialog ending an alert with its error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "app_host/AlertDialogs.h"
#include "app_host/StartupChecks.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/PropertyValue.h"
#include "support/FrameworkMocks.h"

using namespace AppCommon;
using pal::ContentDialogResult;
using pal::Machine;
using testing::_;

namespace warning_dialog_test {

// The title arrives boxed, so the matcher compares its text rather than the object.
MATCHER_P(BoxedText, text, "") { return pal::ContentDialog::TextOf(arg) == text; }

// Runs an operation or action to its end and answers whether it ended normally.
template <typename Op>
bool CompletesNormally(const Op& op) {
  return testing_support::HrOf([&] { op.GetResults(); }) == pal::S_OK;
}

// A null button text means that button is never set.
struct DialogRow {
  const char* what;
  std::function<bool()> run;  // runs the check or alert; true when it completed normally
  void (*change)(Machine&);
  const wchar_t* title;
  const wchar_t* message;
  const wchar_t* primary;  // null: none set
  const wchar_t* close;
};

// Turns a no-argument check or alert into a row's run function. The run answers whether the
// operation ended without error, not what it returned.
template <typename Op>
std::function<bool()> Runs(Op (*operation)()) {
  return [operation] { return CompletesNormally(operation()); };
}

}  // namespace warning_dialog_test

using namespace warning_dialog_test;

class WarningDialogTest : public HostFixture {};

// StrictMock together with InSequence demands title, message, primary, close and show, each once
// and in that order, and fails on any other call. The OS-build row uses 22000 because it warns on
// both processors. The older-product row holds the mutex with no package installed, which makes
// its check show the dialog.
TEST_F(WarningDialogTest, EachDialogSetsTitleMessageAndItsButtonsInOrderThenShows) {
  const DialogRow rows[] = {
      {"WebView2", Runs(CheckWebView2RuntimeAsync), [](Machine& m) { m.webView2Version.clear(); },
       L"WebView2 Runtime required",
       L"Korvo needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC. Select More info to "
       L"download it, then start Korvo again.",
       L"More info", L"Quit"},
      {"Media Feature Pack", Runs(CheckMediaFeaturePackAsync),
       [](Machine& m) {
         m.registry.clear();
         m.systemDirectoryFiles.clear();
       },
       L"Media Feature Pack required",
       L"Korvo needs the Media Feature Pack, which this edition of Windows does not include. Select More info to learn "
       L"how to install it, then start Korvo again.",
       L"More info", L"Quit"},
      {"older product", Runs(CheckGrellowCompatibilityAsync),
       [](Machine& m) {
         m.namedObjects.push_back({kGrellowMutexName, pal::NamedObjectType::Mutex, false});
       },
       L"Update Grellow to continue",
       L"A version of Grellow is running that cannot run alongside this app. Close Grellow or update it to the latest "
       L"version, then start this app again.",
       L"Quit", nullptr},
      {"OS build", Runs(ShowOsVersionWarningAsync), [](Machine& m) { m.os.build = 22000; },
       L"Update Windows for the best experience",
       L"Korvo works best on the latest version of Windows 11. Some features may not work as expected until you "
       L"install "
       L"the latest Windows update.",
       nullptr, L"Continue"},
      {"agent alert", Runs(ShowAgentAlertAsync), [](Machine&) {}, L"Something went wrong",
       L"Korvo ran into a problem with its background services and needs to close. Start Korvo again to continue.",
       L"Quit", nullptr},
      {"load error", Runs(ShowApplicationLoadErrorAsync), [](Machine&) {}, L"Couldn't start",
       L"Korvo couldn't load its main page and needs to close. Start Korvo again to try once more.", L"Quit", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m = pal::DefaultMachine();
    row.change(m);
    Install(m);
    // Strict: no secondary button, no default button, nothing else.
    auto dialog = std::make_shared<testing::StrictMock<mocks::MockAskUserDialog>>();
    // The show answers also when it comes out of order: an unexpected call would otherwise return an empty
    // operation, which the check awaits, and the crash would hide the failure.
    ON_CALL(*dialog, ShowAsync()).WillByDefault([] { return pal::MakeCompletedOperation(ContentDialogResult::None); });
    {
      testing::InSequence order;
      EXPECT_CALL(*dialog, Title(BoxedText(std::wstring(row.title))));
      EXPECT_CALL(*dialog, SetMessage(std::wstring(row.message)));
      if (row.primary) EXPECT_CALL(*dialog, PrimaryButtonText(std::wstring(row.primary)));
      if (row.close) EXPECT_CALL(*dialog, CloseButtonText(std::wstring(row.close)));
      EXPECT_CALL(*dialog, ShowAsync());
    }
    // Each run has to create exactly one dialog.
    int created = 0;
    pal::ScopedActivationFactory dialogs(Vexa::UI::Controls::AskUserDialog::ClassName, pal::MakeActivationFactory([&] {
                                           ++created;
                                           return pal::ObjectPtr(dialog);
                                         }));
    EXPECT_TRUE(row.run());
    EXPECT_EQ(created, 1);
    // Verifying here attributes a missed or extra call to this row before the next row starts.
    testing::Mock::VerifyAndClearExpectations(dialog.get());
  }
}

// ShowAsync returns an operation that is still pending, so the alert must stay Started until the
// test completes it.
TEST_F(WarningDialogTest, AnAlertCompletesOnlyOnceItsDialogHasClosed) {
  Install(pal::DefaultMachine());
  for (auto alert : {ShowAgentAlertAsync, ShowApplicationLoadErrorAsync}) {
    auto [shown, closer] = pal::MakePendingOperation<ContentDialogResult>();
    auto dialog = std::make_shared<testing::NiceMock<mocks::MockAskUserDialog>>();
    ON_CALL(*dialog, ShowAsync()).WillByDefault([op = shown] { return op; });
    pal::ScopedActivationFactory dialogs(Vexa::UI::Controls::AskUserDialog::ClassName,
                                         pal::MakeActivationFactory([dialog] { return pal::ObjectPtr(dialog); }));
    auto action = alert();
    EXPECT_EQ(action.Status(), pal::AsyncStatus::Started);
    closer.Complete(ContentDialogResult::Primary);
    EXPECT_EQ(testing_support::HrOf([&] { action.get(); }), pal::S_OK);
  }
}

// Primary, None and Secondary all let both alerts end normally; the result does not matter.
TEST_F(WarningDialogTest, AnAlertCompletesWhicheverWayItsDialogCloses) {
  Install(pal::DefaultMachine());
  for (auto result : {ContentDialogResult::Primary, ContentDialogResult::None, ContentDialogResult::Secondary}) {
    for (auto alert : {ShowAgentAlertAsync, ShowApplicationLoadErrorAsync}) {
      auto dialog = std::make_shared<testing::NiceMock<mocks::MockAskUserDialog>>();
      ON_CALL(*dialog, ShowAsync()).WillByDefault([result] { return pal::MakeCompletedOperation(result); });
      pal::ScopedActivationFactory dialogs(Vexa::UI::Controls::AskUserDialog::ClassName,
                                           pal::MakeActivationFactory([dialog] { return pal::ObjectPtr(dialog); }));
      EXPECT_TRUE(CompletesNormally(alert()));
    }
  }
  // Nothing is stored, and a failing dialog ends the alert with its error.
  EXPECT_FALSE(Stored(L"AgreedToEULA"));
  auto failing = std::make_shared<testing::NiceMock<mocks::MockAskUserDialog>>();
  // The operation fails with E_ABORT before it is returned, and the alert must end with that same
  // HRESULT.
  ON_CALL(*failing, ShowAsync()).WillByDefault([] {
    auto [op, completer] = pal::MakePendingOperation<ContentDialogResult>();
    completer.Fail(pal::E_ABORT);
    return op;
  });
  pal::ScopedActivationFactory dialogs(Vexa::UI::Controls::AskUserDialog::ClassName,
                                       pal::MakeActivationFactory([failing] { return pal::ObjectPtr(failing); }));
  auto action = ShowAgentAlertAsync();
  EXPECT_EQ(testing_support::HrOf([&] { action.GetResults(); }), pal::E_ABORT);
}
