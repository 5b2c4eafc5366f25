// The main window's title in processes whose application names are not computed yet: each case runs in
// a child of a test program in which nothing else computes them.
#include <gtest/gtest.h>

#include "korvo/MainWindow.h"
#include "platform/machine/Machine.h"
#include "platform/ui/CoreApplication.h"
#include "support/FreshProcess.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"
#include "support/UiTestSupport.h"

using namespace pal;

TEST(MainWindowTitle, IsTheDisplayNameEvenWhenItIsEmpty) {
  testing_support::TempDir dir;
  const struct {
    const char* what;
    const char* resources;
    const wchar_t* packageDisplayName;
    const wchar_t* title;
  } cases[] = {
      {"from the resource", R"({"mainMap": "M", "maps": {"M": {"Resources": {"AppDisplayName": "Korvo Nightly"}}}})",
       L"Korvo", L"Korvo Nightly"},
      {"empty", R"({"mainMap": "M", "maps": {"M": {"Resources": {"Other": "x"}}}})", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::InFreshProcess([&] {
      Machine machine = DefaultMachine();
      machine.currentPackage->displayName = c.packageDisplayName;
      machine.resourcesFile = dir.Write("r.json", c.resources);
      ScopedMachine scoped(std::move(machine));
      testing_support::TempDataRoot root;
      testing_support::TestTerminal terminal;
      const auto window = Korvo::MainWindow::Create();
      EXPECT_EQ(window->Title(), c.title);
      CoreApplication::Properties()->Remove(L"MainWindow");
    });
  }
}
