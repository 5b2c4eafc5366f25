// A clock that runs a number of times faster than the one beneath it, over a manual clock: its time, a
// timed wait that ends exactly at its deadline, and a long run that saturates instead of wrapping.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "platform/async/Async.h"
#include "platform/runtime/RateClock.h"
#include "support/TestSupport.h"

using namespace pal;
using namespace std::chrono_literals;
using testing_support::Ready;

TEST(RateClock, StartsAtTheTimeBeneathAndRunsRateTimesFaster) {
  auto base = std::make_shared<ManualClock>();
  const RateClock clock(1000, base);
  EXPECT_EQ(clock.SteadyNow(), base->SteadyNow());
  EXPECT_EQ(clock.SystemNow(), base->SystemNow());
  const auto steady = clock.SteadyNow();
  const auto system = clock.SystemNow();

  base->Advance(Milliseconds(10));
  EXPECT_EQ(clock.SteadyNow() - steady, 10s);
  EXPECT_EQ(clock.SystemNow() - system, 10s);
  // A poll that waits out five seconds of this clock waits five milliseconds beneath, rounded up.
  EXPECT_EQ(clock.RealTimeFor(5s), 5ms);
  EXPECT_EQ(clock.RealTimeFor(1ns), 1ns);
}

TEST(RateClock, ATimedWaitEndsWhenItsDeadlineHasPassedHereAndNotBefore) {
  auto base = std::make_shared<ManualClock>();
  ScopedClock scoped(std::make_shared<RateClock>(1000, base));
  Win32Event event(/*manualReset=*/true, false);
  std::promise<DWORD> result;
  std::thread waiter([&] { result.set_value(event.Wait(10'000)); });
  auto waited = result.get_future();

  ASSERT_TRUE(base->WaitForSleeper());
  const auto sleeps = base->SleepsBegun();
  base->Advance(TimeSpan(99'999));  // 9.9999 ms beneath: 9.9999 s here
  ASSERT_TRUE(base->WaitForSleeper(sleeps)) << "the wait ended before its ten seconds";
  base->Advance(TimeSpan(1));
  ASSERT_TRUE(Ready(waited));
  EXPECT_EQ(waited.get(), WAIT_TIMEOUT);
  waiter.join();
}

TEST(RateClock, ALongRunAtAHighRateStaysAtTheEndOfTime) {
  auto base = std::make_shared<ManualClock>();
  const RateClock clock(10000, base);
  base->Advance(std::chrono::hours(24 * 365 * 10));  // ten years beneath: a hundred thousand here
  const auto steady = clock.SteadyNow();
  const auto system = clock.SystemNow();
  EXPECT_GT(steady, base->SteadyNow());
  EXPECT_GT(system, base->SystemNow());
  base->Advance(std::chrono::hours(1));
  EXPECT_EQ(clock.SteadyNow(), steady);
  EXPECT_EQ(clock.SystemNow(), system);
  // A deadline that a program reckons from there, now plus a timeout, still fits.
  constexpr auto kCentury = std::chrono::hours(24 * 365 * 100);
  EXPECT_LT(steady, SteadyTime::max() - kCentury);
  EXPECT_LT(system, SystemTime::max() - kCentury);
}
