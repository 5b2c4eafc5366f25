// The shell's application start callback: the application it makes lives on after the start, and a
// constructor's error becomes the start's code.
#include <gtest/gtest.h>

#include <memory>

#include "AppFixture.h"
#include "app_host/ApplicationStart.h"
#include "korvo/App.h"
#include "platform/runtime/ActivationFactory.h"
#include "support/UiTestSupport.h"

using namespace pal;
using Korvo::App;
using testing_support::HrOf;

TEST_F(KorvoTest, TheStartCallbackMakesTheApplicationThatLivesOnAndReturnsAConstructorErrorAsItsCode) {
  std::shared_ptr<Application> seen;
  Application::Start([&, callback = MakeApplicationStartCallback(PlainLaunch())] {
    const HRESULT hr = callback();
    seen = Application::Current();
    if (seen) seen->Exit();
    return hr;
  });
  EXPECT_NE(std::dynamic_pointer_cast<App>(seen), nullptr);
  const std::weak_ptr<Application> weak = seen;
  seen.reset();
  // The platform holds the application until the process ends, not only until Start returns.
  EXPECT_EQ(Application::Current(), weak.lock());
  EXPECT_FALSE(weak.expired());
  Application::ReleaseForTesting();
  EXPECT_TRUE(weak.expired());

  ScopedActivationFactory noContainer(Vexa::Services::ServiceProvider::ClassName, nullptr);
  EXPECT_EQ(HrOf([&] { Application::Start(MakeApplicationStartCallback(PlainLaunch())); }), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(Application::Current(), nullptr);
}
