// How long a test waits in real time for something that is sure to come before it calls it a hang.
#pragma once

#include <chrono>

namespace testing_support {

// Only a hang reaches it. The slowest tree (the sanitizers' build) on a machine busy with other work takes
// seconds for what the optimised build does in milliseconds, so a bound near what a passing run takes
// would turn a guard into a speed test. ctest's own timeout of a test (600 s) still ends a run of hangs.
inline constexpr std::chrono::seconds kHangBound{120};

}  // namespace testing_support
