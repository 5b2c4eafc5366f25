// The start-up checks on the stand-ins: the gates with their prerequisites present and missing and each
// button, the older product's mutex, the licence agreement, the OS-build notice, and failures that end
// a check with their error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "app_host/LocalSettings.h"
#include "app_host/StartupChecks.h"
#include "framework/ui/AskUserDialog.h"
#include "framework/ui/LicenseAgreementControl.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Text.h"
#include "platform/win32/NamedObjects.h"

using namespace AppCommon;
using pal::Machine;

namespace startup_checks_test {

using Check = pal::IAsyncOperation<bool> (*)();

constexpr wchar_t kWebView2Title[] = L"WebView2 Runtime required";
constexpr wchar_t kMediaFeaturePackTitle[] = L"Media Feature Pack required";
constexpr wchar_t kGrellowTitle[] = L"Update Grellow to continue";
constexpr wchar_t kLicenceTitle[] = L"License Agreement";

// An empty version string is how the machine reports no WebView2 runtime.
void WithoutWebView2(Machine& m) { m.webView2Version.clear(); }
// This removes both the registry entries and mfplat.dll, so the "missing" rows fail the check.
void WithoutMediaFeaturePack(Machine& m) {
  m.registry.clear();
  std::erase(m.systemDirectoryFiles, L"mfplat.dll");
}
// Leaves the default machine as it is; in the default machine both prerequisites count as present.
void Nothing(Machine&) {}

// The older product: its store package of that major version (0: not installed) and its mutex.
Machine WithGrellow(std::uint16_t major, bool mutexHeld, bool accessDenied = false,
                    pal::NamedObjectType type = pal::NamedObjectType::Mutex) {
  // From the cases, major 12129 is unsupported and 12130 is supported. With accessDenied the mutex
  // behaves as held by another user.
  Machine m = pal::DefaultMachine();
  if (major != 0)
    m.userPackages.push_back({L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x", {major, 0, 0, 0}, L"Grellow", L"x64"});
  if (mutexHeld) m.namedObjects.push_back({kGrellowMutexName, type, accessDenied});
  return m;
}

}  // namespace startup_checks_test

using namespace startup_checks_test;

class StartupChecksTest : public HostFixture {};

// The policy answer may name a button's text or its role. "More info" and "primary" both choose
// the first button, which launches the page. "Quit", "close" and "none" launch nothing. The check
// answers false even when the launcher answers true.
TEST_F(StartupChecksTest, APrerequisiteGateAnswersFalseAfterItsDialogAndOpensThePageOnlyForMoreInfo) {
  const struct {
    const char* what;
    Check check;
    void (*change)(Machine&);
    const wchar_t* title;
    const wchar_t* answer;  // the dialog policy's answer for that title
    bool launcherAnswers;
    bool expected;
    std::vector<std::wstring> launched;
  } cases[] = {
      {"WebView2 installed", CheckWebView2RuntimeAsync, Nothing, kWebView2Title, L"primary", true, true, {}},
      {"WebView2 missing, More info",
       CheckWebView2RuntimeAsync,
       WithoutWebView2,
       kWebView2Title,
       L"More info",
       true,
       false,
       {kWebView2DownloadPage}},
      {"WebView2 missing, More info, the launch answers false",
       CheckWebView2RuntimeAsync,
       WithoutWebView2,
       kWebView2Title,
       L"primary",
       false,
       false,
       {kWebView2DownloadPage}},
      {"WebView2 missing, Quit", CheckWebView2RuntimeAsync, WithoutWebView2, kWebView2Title, L"Quit", true, false, {}},
      {"WebView2 missing, dismissed",
       CheckWebView2RuntimeAsync,
       WithoutWebView2,
       kWebView2Title,
       L"none",
       true,
       false,
       {}},
      {"Media Feature Pack installed",
       CheckMediaFeaturePackAsync,
       Nothing,
       kMediaFeaturePackTitle,
       L"primary",
       true,
       true,
       {}},
      {"Media Feature Pack missing, More info",
       CheckMediaFeaturePackAsync,
       WithoutMediaFeaturePack,
       kMediaFeaturePackTitle,
       L"primary",
       true,
       false,
       {kMediaFeaturePackArticle}},
      {"Media Feature Pack missing, Quit",
       CheckMediaFeaturePackAsync,
       WithoutMediaFeaturePack,
       kMediaFeaturePackTitle,
       L"close",
       true,
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m = pal::DefaultMachine();
    c.change(m);
    // Dialogs are matched to policy answers by their title.
    m.ui.dialogAnswers[c.title] = c.answer;
    m.launcher.result = c.launcherAnswers;
    Install(m);
    // Records every URI launched while it is alive, so each case sees only its own launches.
    pal::LaunchCapture launched;
    const std::size_t before = DialogCount();
    EXPECT_EQ(c.check().GetResults(), c.expected);
    // A dialog appears only when the gate fails; a present prerequisite shows nothing.
    EXPECT_EQ(DialogCount() - before, c.expected ? 0u : 1u);
    EXPECT_EQ(launched.Uris(), c.launched);
  }
}

// No answer is set for this title, so the policy default, none, dismisses the dialog and the check
// answers false.
TEST_F(StartupChecksTest, TheGateDialogShowsItsTextsAndButtonsOnTheTerminal) {
  Machine m = pal::DefaultMachine();
  WithoutWebView2(m);
  Install(m);
  EXPECT_FALSE(CheckWebView2RuntimeAsync().GetResults());
  ASSERT_EQ(DialogCount(), 1u);
  const auto shown = terminal_->Dialogs()[0];
  EXPECT_EQ(shown.request.title, kWebView2Title);
  EXPECT_EQ(shown.request.message,
            L"Korvo needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC. Select More info to "
            L"download it, then start Korvo again.");
  ASSERT_EQ(shown.request.buttons.size(), 2u);
  EXPECT_EQ(shown.request.buttons[0].text + L"/" + shown.request.buttons[0].role, L"More info/primary");
  EXPECT_EQ(shown.request.buttons[1].text + L"/" + shown.request.buttons[1].role, L"Quit/close");
  // The terminal numbers the buttons from 1 and prints each one's role.
  EXPECT_TRUE(terminal_.Printed(L"[1] More info (primary)  [2] Quit (close)"));
  EXPECT_TRUE(terminal_.Printed(L"answered by policy (default: none): dismissed without a button"));
}

// When the mutex is absent the check passes whatever is installed. When the mutex is held, 12130
// passes, while 12129 and a missing package stop the launch. A mutex that another user holds
// counts as running. An event with that name does not count.
TEST_F(StartupChecksTest, TheOlderProductStopsTheLaunchOnlyWhenItRunsInAnUnsupportedVersion) {
  const struct {
    const char* what;
    Machine machine;
    bool expected;
  } cases[] = {
      {"not running, unsupported version installed", WithGrellow(12129, false), true},
      {"not running: the version is not asked, so a failing package query does not matter",
       [] {
         Machine m = WithGrellow(0, false);
         m.packageManagerFailure = pal::E_ACCESSDENIED;
         return m;
       }(),
       true},
      {"running, supported", WithGrellow(12130, true), true},
      {"running, unsupported", WithGrellow(12129, true), false},
      {"running, no version to be found", WithGrellow(0, true), false},
      {"mutex of another user, unsupported", WithGrellow(12129, true, true), false},
      {"mutex of another user, supported", WithGrellow(12130, true, true), true},
      {"the name is an event's: the probe fails otherwise",
       WithGrellow(12129, true, false, pal::NamedObjectType::Event), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m = c.machine;
    m.ui.dialogAnswers[kGrellowTitle] = L"Quit";
    Install(m);
    const std::size_t before = DialogCount();
    EXPECT_EQ(CheckGrellowCompatibilityAsync().GetResults(), c.expected);
    // ASSERT keeps the code below from reading a dialog that was never shown.
    ASSERT_EQ(DialogCount() - before, c.expected ? 0u : 1u);
    if (!c.expected) {
      const auto shown = terminal_->Dialogs().back();
      EXPECT_EQ(shown.request.title, kGrellowTitle);
      ASSERT_EQ(shown.request.buttons.size(), 1u);
      EXPECT_EQ(shown.request.buttons[0].role, L"primary");
      EXPECT_EQ(shown.request.buttons[0].text, L"Quit");
    }
  }
  // The probe never keeps the mutex: the name is free again afterwards.
  Install(pal::DefaultMachine());
  pal::HANDLE h = pal::CreateMutexW(nullptr, pal::FALSE, kGrellowMutexName);
  EXPECT_EQ(pal::GetLastError(), pal::ERROR_SUCCESS);
  pal::CloseHandle(h);
}

// A declined licence stores nothing and shows its dialog again, which makes 2 dialogs. Accepting
// stores the setting, after which the fourth call passes without a dialog, so the total is 3.
TEST_F(StartupChecksTest, ARefusedLicenceIsAskedAgainAndAnAcceptedOneNever) {
  Machine m = pal::DefaultMachine();
  m.ui.dialogAnswers[kLicenceTitle] = L"Decline";
  Install(m);
  EXPECT_FALSE(EnsureLicenseAgreementAcceptedAsync().GetResults());
  EXPECT_FALSE(Stored(L"AgreedToEULA"));
  EXPECT_FALSE(EnsureLicenseAgreementAcceptedAsync().GetResults());
  EXPECT_EQ(DialogCount(), 2u);

  m.ui.dialogAnswers[kLicenceTitle] = L"Accept";
  Install(m);
  EXPECT_TRUE(EnsureLicenseAgreementAcceptedAsync().GetResults());
  EXPECT_TRUE(AppCommon::GetBoolSetting(L"AgreedToEULA"));
  EXPECT_TRUE(EnsureLicenseAgreementAcceptedAsync().GetResults());
  EXPECT_EQ(DialogCount(), 3u);
}

// Every creation through failingFactory throws E_OUTOFMEMORY. An RtlGetVersion status of -1
// surfaces as E_UNEXPECTED. The licence answer is set to Accept so that the licence row can fail
// only through its control.
TEST_F(StartupChecksTest, AFailureEndsTheCheckWithItsErrorAndWritesNoLaterSetting) {
  const auto failingFactory = pal::MakeActivationFactory(
      []() -> pal::ObjectPtr { throw pal::HResultError(pal::E_OUTOFMEMORY, L"no dialog today"); });
  const struct {
    const char* what;
    Check check;
    void (*change)(Machine&);
    const wchar_t* failingClass;  // a framework class whose creation fails, or null
    pal::HRESULT error;
    const wchar_t* notWritten;
  } cases[] = {
      {"the notice cannot be created", ShowOsVersionWarningAsync, [](Machine& m) { m.os.build = 22000; },
       Vexa::UI::Controls::AskUserDialog::ClassName, pal::E_OUTOFMEMORY, L"ShowedWin11_22H2_Warning"},
      {"the build cannot be read", ShowOsVersionWarningAsync, [](Machine& m) { m.rtlGetVersionStatus = -1; }, nullptr,
       pal::E_UNEXPECTED, L"ShowedWin11_22H2_Warning"},
      {"the licence control cannot be created", EnsureLicenseAgreementAcceptedAsync, Nothing,
       Vexa::UI::Controls::LicenseAgreementControl::ClassName, pal::E_OUTOFMEMORY, L"AgreedToEULA"},
      {"the gate's dialog cannot be created", CheckWebView2RuntimeAsync, WithoutWebView2,
       Vexa::UI::Controls::AskUserDialog::ClassName, pal::E_OUTOFMEMORY, nullptr},
      {"the launcher fails", CheckWebView2RuntimeAsync,
       [](Machine& m) {
         WithoutWebView2(m);
         m.ui.dialogAnswers[kWebView2Title] = L"primary";
         m.launcher.failure = pal::E_ACCESSDENIED;
       },
       nullptr, pal::E_ACCESSDENIED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m = pal::DefaultMachine();
    m.ui.dialogAnswers[kLicenceTitle] = L"Accept";
    c.change(m);
    Install(m);
    // Rows without a failing class keep the normal factory. The replacement made here lasts until
    // the end of the iteration.
    std::optional<pal::ScopedActivationFactory> failing;
    if (c.failingClass != nullptr) failing.emplace(c.failingClass, failingFactory);
    // The operation is started first, and its error comes out of GetResults.
    auto check = c.check();
    EXPECT_EQ(testing_support::HrOf([&] { check.GetResults(); }), c.error);
    if (c.notWritten != nullptr) {
      EXPECT_FALSE(Stored(c.notWritten));
    }
  }
}

TEST_F(StartupChecksTest, UnreadableSettingsEndTheLicenceCheckBeforeAnythingIsShown) {
  Machine m = pal::DefaultMachine();
  // Without a current package, reading the settings fails with APPMODEL_ERROR_NO_PACKAGE as an
  // HRESULT, and this happens before the licence dialog is created.
  m.currentPackage.reset();  // no package: no local settings
  Install(m);
  auto check = EnsureLicenseAgreementAcceptedAsync();
  EXPECT_EQ(testing_support::HrOf([&] { check.GetResults(); }),
            pal::HRESULT_FROM_WIN32(pal::APPMODEL_ERROR_NO_PACKAGE));
  EXPECT_EQ(DialogCount(), 0u);
}
