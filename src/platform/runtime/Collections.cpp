#include "platform/runtime/Collections.h"

#include <algorithm>

namespace pal {

std::uint32_t PropertySet::Size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(items_.size());
}

bool PropertySet::HasKey(const std::wstring& key) const {
  std::lock_guard lock(mutex_);
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item.first == key; });
}

ObjectPtr PropertySet::Lookup(const std::wstring& key) const {
  std::lock_guard lock(mutex_);
  for (const auto& [k, v] : items_)
    if (k == key) return v;
  throw HResultError(E_BOUNDS, L"the key is not in the property set");
}

bool PropertySet::Insert(const std::wstring& key, ObjectPtr value) {
  ObjectPtr replaced;  // released outside the lock: it may own this set
  std::lock_guard lock(mutex_);
  for (auto& [k, v] : items_) {
    if (k == key) {
      replaced = std::exchange(v, std::move(value));
      return true;
    }
  }
  items_.emplace_back(key, std::move(value));
  return false;
}

void PropertySet::Remove(const std::wstring& key) {
  ObjectPtr removed;
  std::lock_guard lock(mutex_);
  if (nextRemoveFailure_) {
    const HRESULT hr = *std::exchange(nextRemoveFailure_, std::nullopt);
    throw HResultError(hr, L"the removal from the property set failed");
  }
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == key; });
  if (it == items_.end()) throw HResultError(E_BOUNDS, L"the key is not in the property set");
  removed = std::move(it->second);
  items_.erase(it);
}

void PropertySet::Clear() {
  std::vector<std::pair<std::wstring, ObjectPtr>> cleared;
  std::lock_guard lock(mutex_);
  cleared.swap(items_);
}

std::vector<std::pair<std::wstring, ObjectPtr>> PropertySet::Items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

void PropertySet::FailNextRemove(HRESULT hr) {
  std::lock_guard lock(mutex_);
  nextRemoveFailure_ = hr;
}

}  // namespace pal
