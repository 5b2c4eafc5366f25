// A value computed once: an initialiser that throws leaves it uncomputed, and the next one runs.
#include <gtest/gtest.h>

#include "platform/runtime/Errors.h"
#include "platform/runtime/InitOnce.h"

using namespace pal;

TEST(InitOnce, ThrowingInitialiserLeavesValueUncomputedAndRetries) {
  InitOnce<int> once;
  int runs = 0;
  EXPECT_THROW(once.Get([&]() -> int {
    ++runs;
    throw HResultError(E_FAIL);
  }),
               HResultError);
  EXPECT_FALSE(once.IsReady());
  EXPECT_EQ(once.Get([&] { return ++runs; }), 2);
  EXPECT_EQ(once.Get([&] { return ++runs; }), 2);
  EXPECT_EQ(runs, 2);
}
