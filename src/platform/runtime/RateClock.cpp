#include "platform/runtime/RateClock.h"

#include <limits>

namespace pal {

RateClock::RateClock(std::uint32_t rate, std::shared_ptr<const Clock> base)
    : rate_(rate == 0 ? 1 : rate),
      base_(std::move(base)),
      steadyStart_(base_->SteadyNow()),
      systemStart_(base_->SystemNow()) {}

// Saturates rather than wraps: a process that runs long enough at a high rate reaches the end of this
// clock's time and stays there.
SteadyTime::duration RateClock::Scaled(SteadyTime::duration sinceStart) const {
  using Rep = SteadyTime::duration::rep;
  constexpr Rep kMost = std::numeric_limits<Rep>::max();
  const Rep count = sinceStart.count();
  if (count > kMost / rate_) return SteadyTime::duration(kMost);
  if (count < -(kMost / rate_)) return SteadyTime::duration(-kMost);
  return SteadyTime::duration(count * rate_);
}

namespace {

// The part of a span that passes beneath, rounded up: once that much has passed there, at least the
// whole span has passed here.
SteadyTime::duration Below(SteadyTime::duration span, std::uint32_t rate) {
  const auto count = span.count();
  return SteadyTime::duration(count / rate + (count > 0 && count % rate != 0 ? 1 : 0));
}

// The end of this clock's time lies half way to the largest time point, so that a deadline reckoned
// from it (now plus any timeout of the program) still fits.
template <typename TimePoint>
TimePoint AddSaturating(TimePoint start, SteadyTime::duration span) {
  const TimePoint end(typename TimePoint::duration(TimePoint::duration::max().count() / 2));
  const auto offset = std::chrono::duration_cast<typename TimePoint::duration>(span);
  if (start >= end || offset > end - start) return end;
  return start + offset;
}

}  // namespace

SteadyTime RateClock::SteadyNow() const {
  return AddSaturating(steadyStart_, Scaled(base_->SteadyNow() - steadyStart_));
}

SystemTime RateClock::SystemNow() const {
  return AddSaturating(systemStart_, Scaled(base_->SteadyNow() - steadyStart_));
}

SteadyTime::duration RateClock::RealTimeFor(SteadyTime::duration span) const {
  return base_->RealTimeFor(Below(span, rate_));
}

void RateClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const {
  // A deadline from before this clock began has passed beneath as well.
  base_->WaitUntil(cv, lk, deadline <= steadyStart_ ? deadline : steadyStart_ + Below(deadline - steadyStart_, rate_));
}

}  // namespace pal
