// The main window's activations as the application sees them: user activity reaches the framework's
// event bus at most once per five seconds, and a deactivation is no activity.
#include <gtest/gtest.h>

#include "AppLaunchFixture.h"

using app_launch_test::AppLaunchTest;
using testing_support::CountStartingWith;

TEST_F(AppLaunchTest, UserActivityReachesTheEventBusAtMostOncePerFiveSecondsSinceThePreviousActivation) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The launch reported once (the clock reads an hour); the window's first activation came at once after.
  EXPECT_EQ(CountStartingWith(L"EventBus.RaiseUserActivity"), 1u);
  EXPECT_GE(CountStartingWith(L"EventBus.RaiseWindowActivated(null, 0)"), 1u);

  const struct {
    pal::TimeSpan after;
    bool reported;
  } steps[] = {
      {std::chrono::seconds(4), false},
      {std::chrono::seconds(4), false},  // 8 s after the report, but 4 s after the previous activation
      {std::chrono::seconds(5), false},  // exactly 5 s does not count
      {std::chrono::seconds(5) + pal::TimeSpan(1), true},
  };
  for (const auto& step : steps) {
    const auto before = CountStartingWith(L"EventBus.RaiseUserActivity");
    clock_->Advance(step.after);
    Activate(pal::WindowActivationState::PointerActivated);
    EXPECT_EQ(CountStartingWith(L"EventBus.RaiseUserActivity") - before, step.reported ? 1u : 0u);
  }

  // A deactivation tells the host context, is forwarded with its state, and is no activity.
  clock_->Advance(std::chrono::seconds(60));
  const auto before = CountStartingWith(L"EventBus.RaiseUserActivity");
  Activate(pal::WindowActivationState::Deactivated);
  EXPECT_EQ(CountStartingWith(L"HostContext.NotifyDeactivated()"), 1u);
  EXPECT_GE(CountStartingWith(L"EventBus.RaiseWindowActivated(null, 1)"), 1u);
  EXPECT_EQ(CountStartingWith(L"EventBus.RaiseUserActivity"), before);
}
