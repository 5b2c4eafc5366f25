// The launcher opens nothing: it records what it was asked to open and answers as the machine says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/ui/Launcher.h"
#include "support/UiTestSupport.h"

using namespace pal;

// LaunchCapture keeps every URI asked for, in order, the failing call's too; the first call,
// outside any ScopedMachine, answers true.
TEST(Launcher, OpensNothingAndAnswersAsTheMachineSays) {
  LaunchCapture launched;
  EXPECT_TRUE(Launcher::LaunchUriAsync(Uri(L"https://example.com/a")).GetResults());
  Machine m = DefaultMachine();
  m.launcher.result = false;
  {
    ScopedMachine scoped(m);
    EXPECT_FALSE(Launcher::LaunchUriAsync(Uri(L"https://example.com/b")).GetResults());
  }
  // m keeps result false from before; with failure set as well, the operation fails with that code
  // instead of answering.
  m.launcher.failure = E_ACCESSDENIED;
  {
    ScopedMachine scoped(m);
    auto op = Launcher::LaunchUriAsync(Uri(L"https://example.com/c"));
    EXPECT_EQ(testing_support::HrOf([&] { op.GetResults(); }), E_ACCESSDENIED);
  }
  EXPECT_EQ(launched.Uris(),
            (std::vector<std::wstring>{L"https://example.com/a", L"https://example.com/b", L"https://example.com/c"}));
}
