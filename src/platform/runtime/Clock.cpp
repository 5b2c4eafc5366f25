#include "platform/runtime/Clock.h"

#include <atomic>
#include <map>
#include <vector>

namespace pal {
namespace {

// Never destroyed: threads that outlive main (a pool thread finishing a queue, a detached waiter) still
// register, drop and read these while the process exits.
struct ClockState {
  std::mutex wakersMutex;
  std::map<std::uint64_t, std::function<void()>> wakers;  // guarded by wakersMutex
  std::uint64_t nextWaker = 1;                            // guarded by wakersMutex

  std::mutex clockMutex;
  std::shared_ptr<Clock> clock;  // guarded by clockMutex; null means the system clock
  // A replaced clock may still be read by a thread that fetched it a moment ago, so it is kept.
  std::vector<std::shared_ptr<Clock>> retired;  // guarded by clockMutex
  std::atomic<Clock*> current{nullptr};
};

ClockState& State() {
  static auto* state = new ClockState;
  return *state;
}

SystemClock& TheSystemClock() {
  static auto* clock = new SystemClock;
  return *clock;
}

void WakeAll() {
  auto& state = State();
  std::lock_guard lock(state.wakersMutex);
  for (auto& [id, wake] : state.wakers) wake();
}

}  // namespace

void SystemClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const {
  cv.wait_until(lk, deadline);
}

ManualClock::ManualClock()
    : steady_(SteadyTime{} + std::chrono::hours(1)), system_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}) {}

SteadyTime ManualClock::SteadyNow() const {
  std::lock_guard lock(mutex_);
  return steady_;
}

SystemTime ManualClock::SystemNow() const {
  std::lock_guard lock(mutex_);
  return system_;
}

void ManualClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, SteadyTime deadline) const {
  {
    std::lock_guard lock(mutex_);
    if (steady_ >= deadline) return;
    ++sleepers_;
    ++sleepsBegun_;
  }
  sleepersChanged_.notify_all();
  cv.wait(lk);  // Advance() wakes every registered waiter; the caller holds lk, so no wake is lost
  std::lock_guard lock(mutex_);
  --sleepers_;
}

std::uint64_t ManualClock::SleepsBegun() const {
  std::lock_guard lock(mutex_);
  return sleepsBegun_;
}

bool ManualClock::WaitForSleeper(std::uint64_t after, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return sleepersChanged_.wait_for(lock, bound, [this, after] { return sleepers_ > 0 && sleepsBegun_ > after; });
}

void ManualClock::Advance(TimeSpan by) {
  {
    std::lock_guard lock(mutex_);
    steady_ += std::chrono::duration_cast<SteadyTime::duration>(by);
    system_ += std::chrono::duration_cast<SystemTime::duration>(by);
  }
  WakeAll();
}

void ManualClock::SetSystemTime(SystemTime at) {
  {
    std::lock_guard lock(mutex_);
    system_ = at;
  }
  WakeAll();
}

Clock& GetClock() {
  Clock* clock = State().current.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : TheSystemClock();
}

void SetClock(std::shared_ptr<Clock> clock) {
  {
    auto& state = State();
    std::lock_guard lock(state.clockMutex);
    if (state.clock) state.retired.push_back(state.clock);
    state.clock = std::move(clock);
    state.current.store(state.clock.get(), std::memory_order_release);
  }
  WakeAll();
}

ClockWaker::ClockWaker(std::function<void()> wake) {
  auto& state = State();
  std::lock_guard lock(state.wakersMutex);
  id_ = state.nextWaker++;
  state.wakers.emplace(id_, std::move(wake));
}

ClockWaker::~ClockWaker() {
  auto& state = State();
  std::lock_guard lock(state.wakersMutex);
  state.wakers.erase(id_);
}

}  // namespace pal
