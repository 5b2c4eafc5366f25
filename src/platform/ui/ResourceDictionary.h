// Resource dictionaries: keyed resources plus merged dictionaries. A lookup searches the dictionary's
// own entries first, then its merged dictionaries from the last one appended to the first (each of them
// the same way), so a dictionary appended later takes precedence. Keys are strings (boxed or plain).
// Locked internally; any thread may look up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Inspectable.h"

namespace pal {

class ResourceDictionary;

// The ordered list of a dictionary's merged dictionaries.
class ResourceDictionaryCollection final : public IInspectable {
 public:
  void Append(std::shared_ptr<ResourceDictionary> dictionary);
  std::uint32_t Size() const;
  std::shared_ptr<ResourceDictionary> GetAt(std::uint32_t index) const;  // E_BOUNDS past the end
  void RemoveAt(std::uint32_t index);                                    // E_BOUNDS past the end
  void Clear();
  std::vector<std::shared_ptr<ResourceDictionary>> Items() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ResourceDictionary>> items_;  // guarded by mutex_
};

class ResourceDictionary : public virtual IInspectable {
 public:
  ResourceDictionary();

  // Over the own entries and the merged dictionaries, in lookup order.
  bool HasKey(const ObjectPtr& key) const;
  bool HasKey(std::wstring_view key) const;
  // E_BOUNDS when no dictionary in the search holds the key.
  ObjectPtr Lookup(const ObjectPtr& key) const;
  ObjectPtr Lookup(std::wstring_view key) const;
  // Only the own entries. A key that is not a string is E_INVALIDARG.
  bool Insert(const ObjectPtr& key, ObjectPtr value);
  bool Insert(std::wstring key, ObjectPtr value);
  void Remove(std::wstring_view key);  // E_BOUNDS when absent from the own entries
  std::uint32_t Size() const;          // own entries

  std::shared_ptr<ResourceDictionaryCollection> MergedDictionaries() const { return merged_; }
  std::wstring GetRuntimeClassName() const override { return L"Microsoft.UI.Xaml.ResourceDictionary"; }

 private:
  bool Find(std::wstring_view key, ObjectPtr& out, int depth) const;

  mutable std::mutex mutex_;
  std::map<std::wstring, ObjectPtr, std::less<>> entries_;  // guarded by mutex_
  const std::shared_ptr<ResourceDictionaryCollection> merged_;
};

}  // namespace pal
