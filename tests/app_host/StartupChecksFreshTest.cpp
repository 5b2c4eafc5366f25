// The start-up check for the Windows version, whose notice depends on the processor flags that a process
// computes once: each case runs in a child of a program in which nothing else computes them.
#include <gtest/gtest.h>

#include <string>

#include "app_host/LocalSettings.h"
#include "app_host/StartupChecks.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"
#include "support/FreshProcess.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using pal::Machine;

namespace startup_checks_fresh_test {
constexpr wchar_t kOsVersionTitle[] = L"Update Windows for the best experience";
}  // namespace startup_checks_fresh_test

using namespace startup_checks_fresh_test;

// Each processor gets its own child process, so the once-computed processor flags match every row.
// The build changes from row to row inside one child, and the expected results still differ by
// build, so the build has to be read again on each call.
TEST(OsVersionNotice, IsShownOnceOnTheWarnedBuildsOfEachProcessor) {
  const struct {
    std::uint32_t build;
    bool onX64;
    bool onArm64;
  } builds[] = {{21999, false, false}, {22000, true, true},  {22620, true, true},
                {22621, false, true},  {26099, false, true}, {26100, false, false}};
  for (const wchar_t* processor : {L"x64", L"ARM64"}) {
    SCOPED_TRACE(pal::ToUtf8(processor));
    testing_support::InFreshProcess([&] {
      testing_support::FreshStandIn standIn;
      testing_support::TestTerminal terminal;
      for (const auto& b : builds) {
        SCOPED_TRACE(b.build);
        const bool shown = std::wstring(processor) == L"x64" ? b.onX64 : b.onArm64;
        Machine m = pal::DefaultMachine();
        m.os.build = b.build;
        m.os.nativeMachine = processor;
        pal::ScopedMachine scoped(m);
        // Each row gets a new data root, so the setting stored by an earlier row does not hide
        // this row's notice.
        testing_support::TempDataRoot root;
        const std::size_t before = terminal->Dialogs().size();
        // The second call finds the setting written by the first one, so at most one dialog
        // appears. Both calls answer true because the notice never stops the launch.
        EXPECT_TRUE(ShowOsVersionWarningAsync().GetResults());
        EXPECT_TRUE(ShowOsVersionWarningAsync().GetResults());
        EXPECT_EQ(terminal->Dialogs().size() - before, shown ? 1u : 0u);
        EXPECT_EQ(AppCommon::GetBoolSetting(L"ShowedWin11_22H2_Warning"), shown);
        if (shown) {
          const auto dialog = terminal->Dialogs().back();
          EXPECT_EQ(dialog.request.title, kOsVersionTitle);
          ASSERT_EQ(dialog.request.buttons.size(), 1u);
          EXPECT_EQ(dialog.request.buttons[0].text + L"/" + dialog.request.buttons[0].role, L"Continue/close");
        }
      }
    });
  }
}

// In the first case the child keeps ARM64 after the machine turns x64, so build 22621 still warns.
// In the second case the failed first query counts as not ARM64, so nothing is shown even after
// the machine reports ARM64.
TEST(OsVersionNotice, AsksForTheProcessorOnceAndTakesAFailedQueryAsNotArm64) {
  const struct {
    const char* what;
    pal::DWORD firstQueryError;
    const wchar_t* firstProcessor;
    bool shown;  // in both launches of the process
  } cases[] = {
      {"ARM64 first, x64 later", 0, L"ARM64", true},
      {"a failed query first, ARM64 later", pal::ERROR_INVALID_HANDLE, L"ARM64", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::InFreshProcess([&] {
      testing_support::FreshStandIn standIn;
      testing_support::TestTerminal terminal;
      Machine m = pal::DefaultMachine();
      m.os.build = 22621;
      m.os.nativeMachine = c.firstProcessor;
      m.os.nativeMachineQueryError = c.firstQueryError;
      for (int launch = 0; launch < 2; ++launch) {
        pal::ScopedMachine scoped(m);
        // The setting cannot explain the second launch's result, because each launch starts with
        // an empty data root.
        testing_support::TempDataRoot root;  // the notice has not been shown on this data root
        ShowOsVersionWarningAsync().GetResults();
        EXPECT_EQ(AppCommon::GetBoolSetting(L"ShowedWin11_22H2_Warning"), c.shown) << "launch " << launch;
        // The machine changes; the process keeps its first answer.
        m.os.nativeMachine = c.firstQueryError != 0 ? L"ARM64" : L"x64";
        m.os.nativeMachineQueryError = 0;
      }
    });
  }
}
