/*
 * Implements PropertySet as a std::list that keeps insertion order, plus a hash index from a view
 * of each node's key to that node. The mutex_ guards both, and they change together. Objects being
 * dropped are held in locals declared before the lock, so they are destroyed after it is released.
 */
#include "platform/runtime/Collections.h"

#include <iterator>

namespace pal {

std::uint32_t PropertySet::Size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(items_.size());
}

bool PropertySet::HasKey(const std::wstring& key) const {
  std::lock_guard lock(mutex_);
  return index_.contains(key);
}

ObjectPtr PropertySet::Lookup(const std::wstring& key) const {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) throw HResultError(E_BOUNDS, L"the key is not in the property set");
  return found->second->second;
}

bool PropertySet::Insert(const std::wstring& key, ObjectPtr value) {
  ObjectPtr replaced;  // released outside the lock: it may own this set
  std::lock_guard lock(mutex_);
  if (const auto found = index_.find(key); found != index_.end()) {
    // Replacing the value in place keeps the entry's position in enumeration order.
    replaced = std::exchange(found->second->second, std::move(value));
    return true;
  }
  items_.emplace_back(key, std::move(value));
  const auto entry = std::prev(items_.end());
  // The index key views the string held in the list node, which stays valid until that node is
  // erased.
  index_.emplace(entry->first, entry);
  return false;
}

void PropertySet::Remove(const std::wstring& key) {
  ObjectPtr removed;
  std::lock_guard lock(mutex_);
  if (nextRemoveFailure_) {
    // The failure is used up even when the key exists.
    const HRESULT hr = *std::exchange(nextRemoveFailure_, std::nullopt);
    throw HResultError(hr, L"the removal from the property set failed");
  }
  const auto found = index_.find(key);
  if (found == index_.end()) throw HResultError(E_BOUNDS, L"the key is not in the property set");
  const auto entry = found->second;
  index_.erase(found);  // before the key it views goes
  removed = std::move(entry->second);
  items_.erase(entry);
}

void PropertySet::Clear() {
  // Declared before the lock so the old entries are destroyed only after it is released.
  Entries cleared;
  std::lock_guard lock(mutex_);
  index_.clear();
  cleared.swap(items_);
}

std::vector<std::pair<std::wstring, ObjectPtr>> PropertySet::Items() const {
  std::lock_guard lock(mutex_);
  return {items_.begin(), items_.end()};
}

void PropertySet::FailNextRemove(HRESULT hr) {
  std::lock_guard lock(mutex_);
  nextRemoveFailure_ = hr;
}

}  // namespace pal
