// Runtime collections as the platform hands them out: a read-only vector view and a string-keyed map
// (the property set). Lookups of missing entries fail with E_BOUNDS as the platform's do. The concrete
// classes lock internally, so any thread may use them; enumeration works on a snapshot.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/runtime/Inspectable.h"

namespace pal {

template <typename T>
class IVectorView : public virtual IInspectable {
 public:
  virtual std::uint32_t Size() const = 0;
  // E_BOUNDS past the end.
  virtual T GetAt(std::uint32_t index) const = 0;
};

template <typename T>
class VectorView final : public IVectorView<T> {
 public:
  explicit VectorView(std::vector<T> items) : items_(std::move(items)) {}
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(items_.size()); }
  T GetAt(std::uint32_t index) const override {
    if (index >= items_.size()) throw HResultError(E_BOUNDS, L"the index is past the end of the vector");
    return items_[index];
  }

 private:
  const std::vector<T> items_;
};

template <typename T>
std::shared_ptr<IVectorView<T>> MakeVectorView(std::vector<T> items) {
  return std::make_shared<VectorView<T>>(std::move(items));
}

template <typename K, typename V>
class IMap : public virtual IInspectable {
 public:
  virtual std::uint32_t Size() const = 0;
  virtual bool HasKey(const K& key) const = 0;
  // E_BOUNDS when the key is absent.
  virtual V Lookup(const K& key) const = 0;
  // True when an existing value was replaced.
  virtual bool Insert(const K& key, V value) = 0;
  // E_BOUNDS when the key is absent.
  virtual void Remove(const K& key) = 0;
  virtual void Clear() = 0;
  // The entries in enumeration order, as one snapshot.
  virtual std::vector<std::pair<K, V>> Items() const = 0;
};

using IPropertySet = IMap<std::wstring, ObjectPtr>;

// A map that enumerates in insertion order (a replaced value keeps its place).
template <typename K, typename V>
class Map final : public IMap<K, V> {
 public:
  Map() = default;
  explicit Map(std::vector<std::pair<K, V>> items) : items_(std::move(items)) {}

  std::uint32_t Size() const override {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(items_.size());
  }
  bool HasKey(const K& key) const override {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
      if (item.first == key) return true;
    return false;
  }
  V Lookup(const K& key) const override {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
      if (item.first == key) return item.second;
    throw HResultError(E_BOUNDS, L"the key is not in the map");
  }
  bool Insert(const K& key, V value) override {
    std::lock_guard lock(mutex_);
    for (auto& item : items_) {
      if (item.first == key) {
        item.second = std::move(value);
        return true;
      }
    }
    items_.emplace_back(key, std::move(value));
    return false;
  }
  void Remove(const K& key) override {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->first == key) {
        items_.erase(it);
        return;
      }
    }
    throw HResultError(E_BOUNDS, L"the key is not in the map");
  }
  void Clear() override {
    std::lock_guard lock(mutex_);
    items_.clear();
  }
  std::vector<std::pair<K, V>> Items() const override {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<K, V>> items_;  // guarded by mutex_
};

using StringMap = Map<std::wstring, std::wstring>;

// A property set that enumerates in insertion order (a replaced value keeps its place). A key is found
// through a hash index, so filling a set of n keys (a profile's settings) takes time linear in n.
class PropertySet final : public IPropertySet {
 public:
  std::uint32_t Size() const override;
  bool HasKey(const std::wstring& key) const override;
  ObjectPtr Lookup(const std::wstring& key) const override;
  bool Insert(const std::wstring& key, ObjectPtr value) override;
  void Remove(const std::wstring& key) override;
  void Clear() override;
  std::vector<std::pair<std::wstring, ObjectPtr>> Items() const override;
  std::wstring GetRuntimeClassName() const override { return L"Windows.Foundation.Collections.PropertySet"; }

  // For tests: the next Remove fails with hr (whether or not the key is present) and removes nothing.
  void FailNextRemove(HRESULT hr);

 private:
  using Entries = std::list<std::pair<std::wstring, ObjectPtr>>;

  mutable std::mutex mutex_;
  Entries items_;  // guarded by mutex_, in insertion order
  // Guarded by mutex_: each key of items_ (viewed in its list node, which never moves) to its entry.
  std::unordered_map<std::wstring_view, Entries::iterator> index_;
  std::optional<HRESULT> nextRemoveFailure_;  // guarded by mutex_
};

}  // namespace pal
