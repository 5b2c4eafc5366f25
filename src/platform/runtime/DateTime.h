// The platform's DateTime: 100-nanosecond intervals since 1 January 1601 (UTC), the FILETIME scale.
// Pure values; any thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/runtime/Clock.h"

namespace pal {

struct DateTime {
  std::int64_t UniversalTime = 0;
  friend bool operator==(DateTime, DateTime) = default;
};

// 100 ns intervals between 1601-01-01 and the Unix epoch.
constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;

inline DateTime ToDateTime(SystemTime time) {
  return {kFileTimeUnixEpoch + std::chrono::duration_cast<TimeSpan>(time.time_since_epoch()).count()};
}

// GetSystemTimePreciseAsFileTime, on the process clock.
inline DateTime CurrentDateTime() { return ToDateTime(GetClock().SystemNow()); }

}  // namespace pal
