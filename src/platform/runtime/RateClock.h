// A clock that runs a whole number of times faster than the clock beneath it, from the moment it is
// made: a machine that is described as fast lets a process's own timeouts pass in a fraction of the real
// time, while every wait still ends only once its deadline has passed on this clock. Any thread may read
// it; it holds no state that changes after construction.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Clock.h"

namespace pal {

class RateClock final : public Clock {
 public:
  // base: the clock whose time is scaled (the system clock in a program, a manual clock in a test). Its
  // time when this clock is made is this clock's time too; from then on this one runs `rate` times faster.
  RateClock(std::uint32_t rate, std::shared_ptr<const Clock> base);

  SteadyTime SteadyNow() const override;
  SystemTime SystemNow() const override;
  void WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const override;
  SteadyTime::duration RealTimeFor(SteadyTime::duration span) const override;

 private:
  SteadyTime::duration Scaled(SteadyTime::duration sinceStart) const;

  std::uint32_t rate_;
  std::shared_ptr<const Clock> base_;
  SteadyTime steadyStart_;
  SystemTime systemStart_;
};

}  // namespace pal
