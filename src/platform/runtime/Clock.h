// The one clock that every timer and timeout of the process reads. Production uses the system's clocks;
// tests install a ManualClock and advance it, so no test sleeps for a real timeout.
// Waits that depend on time (dispatcher timers, event waits) register a waker, so that advancing a
// manual clock (or swapping clocks) makes them look at the time again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ratio>

namespace pal {

// The platform's TimeSpan: 100-nanosecond units.
using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using SteadyTime = std::chrono::steady_clock::time_point;
using SystemTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SteadyTime SteadyNow() const = 0;
  virtual SystemTime SystemNow() const = 0;
  // Blocks on cv (lk held) until woken or until deadline passes on this clock. Spurious returns are
  // allowed; callers loop on their own condition and the time.
  virtual void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const = 0;
  // How long a span of this clock's time lasts on the system's own timers (a poll's timeout). A clock
  // that does not move by itself answers the span and wakes such waits through a ClockWaker instead.
  virtual SteadyTime::duration RealTimeFor(SteadyTime::duration span) const { return span; }
};

class SystemClock final : public Clock {
 public:
  SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
  SystemTime SystemNow() const override { return std::chrono::system_clock::now(); }
  void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const override;
};

// Time moves only when a test advances it.
class ManualClock final : public Clock {
 public:
  ManualClock();
  SteadyTime SteadyNow() const override;
  SystemTime SystemNow() const override;
  void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const override;

  void Advance(TimeSpan by);
  void SetSystemTime(SystemTime at);

  // How many waits for a deadline that had not passed have begun on this clock so far.
  std::uint64_t SleepsBegun() const;
  // Blocks (in real time, at most `bound`) until some thread waits on this clock for a deadline that
  // has not passed, in a wait begun after the first `after` ones; false when none did. A test that must
  // advance the time only once a timed wait has taken its start time calls WaitForSleeper(); one that
  // must know a waiter has seen the new time and gone back to sleep passes SleepsBegun() from before. The
  // default bound guards against a waiter that never comes: a slow build on a busy machine is far from it.
  bool WaitForSleeper(std::uint64_t after = 0, std::chrono::milliseconds bound = std::chrono::minutes(2)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable sleepersChanged_;
  SteadyTime steady_;
  SystemTime system_;
  mutable int sleepers_ = 0;               // guarded by mutex_
  mutable std::uint64_t sleepsBegun_ = 0;  // guarded by mutex_
};

Clock& GetClock();
// Installs a clock for the whole process (nullptr restores the system clock) and wakes every waiter.
void SetClock(std::shared_ptr<Clock> clock);

class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<Clock> clock) { SetClock(std::move(clock)); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// Keeps a wake-up action registered for its lifetime; the action runs whenever the time may have jumped.
// The action must only lock the waiter's own mutex and notify; it must not call back into the clock.
class ClockWaker {
 public:
  explicit ClockWaker(std::function<void()> wake);
  ~ClockWaker();
  ClockWaker(const ClockWaker&) = delete;
  ClockWaker& operator=(const ClockWaker&) = delete;

 private:
  std::uint64_t id_;
};

// Milliseconds as a TimeSpan, for the platform's millisecond timeouts.
constexpr TimeSpan Milliseconds(std::int64_t ms) {
  return std::chrono::duration_cast<TimeSpan>(std::chrono::milliseconds(ms));
}

}  // namespace pal
