// The platform's changeable vector (IVector) for lists that the caller edits in place, such as a jump
// list's items. Out-of-range indices fail with E_BOUNDS as the platform's do. Locks internally, so any
// thread may use it; GetView answers a snapshot.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/Collections.h"

namespace pal {

template <typename T>
class IVector : public IVectorView<T> {
 public:
  virtual void Append(T value) = 0;
  virtual void RemoveAt(std::uint32_t index) = 0;
  virtual void Clear() = 0;
  virtual std::vector<T> GetView() const = 0;
};

template <typename T>
class Vector final : public IVector<T> {
 public:
  Vector() = default;
  explicit Vector(std::vector<T> items) : items_(std::move(items)) {}

  std::uint32_t Size() const override {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(items_.size());
  }
  T GetAt(std::uint32_t index) const override {
    std::lock_guard lock(mutex_);
    if (index >= items_.size()) throw HResultError(E_BOUNDS, L"the index is past the end of the vector");
    return items_[index];
  }
  void Append(T value) override {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(value));
  }
  void RemoveAt(std::uint32_t index) override {
    std::lock_guard lock(mutex_);
    if (index >= items_.size()) throw HResultError(E_BOUNDS, L"the index is past the end of the vector");
    items_.erase(items_.begin() + index);
  }
  void Clear() override {
    std::lock_guard lock(mutex_);
    items_.clear();
  }
  std::vector<T> GetView() const override {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> items_;  // guarded by mutex_
};

}  // namespace pal
