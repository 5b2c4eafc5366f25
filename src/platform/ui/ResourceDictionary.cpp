/*
 * Keeps a dictionary's own string-keyed entries in a map under its own mutex, and its merged
 * dictionaries in a separately locked collection. Every lookup goes through Find, which checks the
 * own entries, releases that lock, then recurses into a snapshot of the merged list, newest first,
 * under a depth bound. Object keys count only when they unbox to a string.
 */
#include "platform/ui/ResourceDictionary.h"

#include <utility>

#include "platform/runtime/PropertyValue.h"

namespace pal {
namespace {

// Deeper nesting than this is a cycle (a dictionary merged into itself), and finds nothing.
constexpr int kMaxMergeDepth = 32;

bool KeyText(const ObjectPtr& key, std::wstring& out) {
  if (auto text = TryUnbox<std::wstring>(key)) {
    out = std::move(*text);
    return true;
  }
  return false;
}

}  // namespace

void ResourceDictionaryCollection::Append(std::shared_ptr<ResourceDictionary> dictionary) {
  if (!dictionary) throw HResultError(E_INVALIDARG, L"a merged dictionary cannot be null");
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(dictionary));
}

std::uint32_t ResourceDictionaryCollection::Size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(items_.size());
}

std::shared_ptr<ResourceDictionary> ResourceDictionaryCollection::GetAt(std::uint32_t index) const {
  std::lock_guard lock(mutex_);
  if (index >= items_.size()) throw HResultError(E_BOUNDS);
  return items_[index];
}

void ResourceDictionaryCollection::RemoveAt(std::uint32_t index) {
  // Declared before the lock, so the removed dictionary is released after the lock is, and nothing
  // its destruction runs holds this collection's mutex. Clear, Insert and Remove use the same
  // order.
  std::shared_ptr<ResourceDictionary> removed;
  std::lock_guard lock(mutex_);
  if (index >= items_.size()) throw HResultError(E_BOUNDS);
  removed = std::move(items_[index]);
  items_.erase(items_.begin() + index);
}

void ResourceDictionaryCollection::Clear() {
  std::vector<std::shared_ptr<ResourceDictionary>> cleared;
  std::lock_guard lock(mutex_);
  cleared.swap(items_);
}

std::vector<std::shared_ptr<ResourceDictionary>> ResourceDictionaryCollection::Items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

ResourceDictionary::ResourceDictionary() : merged_(std::make_shared<ResourceDictionaryCollection>()) {}

bool ResourceDictionary::Find(std::wstring_view key, ObjectPtr& out, int depth) const {
  // A dictionary merged into itself recurses until depth 33 and then finds nothing, so the search
  // ends instead of exhausting the stack.
  if (depth > kMaxMergeDepth) return false;
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) {
      out = it->second;
      return true;
    }
  }
  // Searching a copy of the list with no lock held lets other threads append or remove meanwhile.
  // It also lets a dictionary merged into itself reenter Find without locking its own mutex twice.
  const auto merged = merged_->Items();
  // Newest first: with merged [A, B] where both hold "x", B's value is returned.
  for (auto it = merged.rbegin(); it != merged.rend(); ++it)
    if ((*it)->Find(key, out, depth + 1)) return true;
  return false;
}

bool ResourceDictionary::HasKey(std::wstring_view key) const {
  ObjectPtr found;
  return Find(key, found, 0);
}

bool ResourceDictionary::HasKey(const ObjectPtr& key) const {
  std::wstring text;
  // A key that is not a string answers false here, while Lookup throws E_BOUNDS and Insert throws
  // E_INVALIDARG.
  return KeyText(key, text) && HasKey(std::wstring_view(text));
}

ObjectPtr ResourceDictionary::Lookup(std::wstring_view key) const {
  ObjectPtr found;
  if (!Find(key, found, 0)) throw HResultError(E_BOUNDS, L"no resource has the key " + std::wstring(key));
  return found;
}

ObjectPtr ResourceDictionary::Lookup(const ObjectPtr& key) const {
  std::wstring text;
  if (!KeyText(key, text)) throw HResultError(E_BOUNDS, L"no resource has the key");
  return Lookup(std::wstring_view(text));
}

bool ResourceDictionary::Insert(std::wstring key, ObjectPtr value) {
  ObjectPtr replaced;
  std::lock_guard lock(mutex_);
  // Answers true only when a value was replaced. Insert("a", v1) answers false, a second
  // Insert("a", v2) answers true, and v1 is released after the unlock.
  auto [it, inserted] = entries_.try_emplace(std::move(key), value);
  if (!inserted) replaced = std::exchange(it->second, std::move(value));
  return !inserted;
}

bool ResourceDictionary::Insert(const ObjectPtr& key, ObjectPtr value) {
  std::wstring text;
  if (!KeyText(key, text)) throw HResultError(E_INVALIDARG, L"a resource key must be a string");
  return Insert(std::move(text), std::move(value));
}

void ResourceDictionary::Remove(std::wstring_view key) {
  ObjectPtr removed;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) throw HResultError(E_BOUNDS, L"no resource has the key " + std::wstring(key));
  removed = std::move(it->second);
  entries_.erase(it);
}

std::uint32_t ResourceDictionary::Size() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(entries_.size());
}

}  // namespace pal
