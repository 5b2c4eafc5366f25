// The warning dialogs' texts, which depend on the display name and the resource loader that a process
// computes once: the case runs in a child of a program in which nothing else computes them.
#include <gtest/gtest.h>

#include "app_host/AlertDialogs.h"
#include "app_host/StartupChecks.h"
#include "platform/machine/Machine.h"
#include "support/FreshProcess.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using pal::Machine;

TEST(WarningDialogTexts, TheOlderProductsMessageIsShownAsStoredAndTheDisplayNameLiterally) {
  testing_support::TempDir dir;
  testing_support::InFreshProcess([&] {
    testing_support::FreshStandIn standIn;
    testing_support::TestTerminal terminal;
    testing_support::TempDataRoot root;
    Machine m = pal::DefaultMachine();
    m.namedObjects.push_back({kGrellowMutexName, pal::NamedObjectType::Mutex, false});
    // The alert's title is missing: the dialog still shows, with an empty title.
    m.resourcesFile = dir.Write("r.json", R"({"mainMap": "M", "maps": {"M": {
        "Resources": {"AppDisplayName": "Korvo $1 $& \\0"},
        "Vexa.UI.Controls": {"Resources": {
          "WarningDialog_Grellow_Title": "Grellow", "WarningDialog_Grellow_Explanation": "Close {0} first.",
          "AgentAlert_MessageFormat": "{0} stopped; start {0} again.", "WarningDialog_Button_Quit": "Quit"}}}}})");
    pal::ScopedMachine scoped(m);
    EXPECT_FALSE(CheckGrellowCompatibilityAsync().GetResults());
    ShowAgentAlertAsync().GetResults();
    const auto shown = terminal->Dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.message, L"Close {0} first.");
    EXPECT_EQ(shown[1].request.title, L"");
    EXPECT_EQ(shown[1].request.message, L"Korvo $1 $& \\0 stopped; start Korvo $1 $& \\0 again.");
  });
}
