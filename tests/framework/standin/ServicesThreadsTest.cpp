// The stand-in service container in time: a slow start completes once the clock has moved on.
#include <gtest/gtest.h>

#include <future>

#include "ServicesAsyncFixture.h"
#include "framework/services/ServiceProvider.h"
#include "framework/standin/StandIn.h"
#include "platform/runtime/Clock.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace Vexa::Services;

TEST_F(ServicesAsyncTest, ASlowStartCompletesWhenTheClockHasMovedOn) {
  auto clock = std::make_shared<pal::ManualClock>();
  pal::ScopedClock scoped(clock);
  Vexa::StandIn::FrameworkProfile profile;
  profile.startDelayMs = 500;
  profile.stopDelayMs = -1;
  Vexa::StandIn::Configure(profile);
  auto container = ServiceProvider::Create();

  auto start = container->StartAsync();
  auto started = Finished(start);
  clock->Advance(pal::Milliseconds(499));
  EXPECT_NE(start.Status(), pal::AsyncStatus::Completed);
  clock->Advance(pal::Milliseconds(1));
  ASSERT_TRUE(testing_support::Ready(started));
  EXPECT_EQ(started.get(), pal::AsyncStatus::Completed);

  // A stop that never completes stays pending whatever the time.
  auto stop = container->StopAsync();
  clock->Advance(pal::Milliseconds(3'600'000));
  EXPECT_EQ(stop.Status(), pal::AsyncStatus::Started);
}
