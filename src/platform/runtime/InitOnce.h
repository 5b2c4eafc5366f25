// Computed-once values with the platform's one-time-initialisation rule: the first callers wait for one
// initialiser; an initialiser that throws leaves the value uncomputed, and the next call runs it again.
// (std::call_once promises the same, but a throwing callable has hung on some standard libraries.)
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace pal {

template <typename T>
class InitOnce {
 public:
  // Returns the value, running init() to compute it when no earlier call has succeeded.
  template <typename Init>
  const T& Get(Init&& init) {
    if (!ready_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      if (!ready_.load(std::memory_order_relaxed)) {
        value_.emplace(std::forward<Init>(init)());
        ready_.store(true, std::memory_order_release);
      }
    }
    return *value_;
  }

  bool IsReady() const { return ready_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::optional<T> value_;
};

}  // namespace pal
