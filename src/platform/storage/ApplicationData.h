// The application data of a package and its local settings: the settings container with its typed
// values (Values) and named sub-containers (Containers, CreateContainer), stored per package family
// under the data root and shared by every process of the package. Each call reads or changes the store
// at once; the objects cache nothing, so a change of another process is seen by the next call.
// Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/PropertyValue.h"

namespace pal {

class SettingsStore;

enum class ApplicationDataCreateDisposition : std::int32_t { Always = 0, Existing = 1 };

// The values of one settings container: a map from name (letter case ignored) to a boxed value.
class ApplicationDataContainerSettings {
 public:
  ApplicationDataContainerSettings(std::shared_ptr<const SettingsStore> store, std::vector<std::wstring> path);

  bool HasKey(std::wstring_view key) const;
  // The boxed value under the key, or null when there is none.
  ObjectPtr Lookup(std::wstring_view key) const;
  // Stores a boxed scalar under the key, replacing any value of any type. Answers whether a value was
  // replaced. A null value or an object that is no boxed scalar is refused with E_INVALIDARG, as is a
  // name or value beyond the platform's limits.
  bool Insert(std::wstring_view key, const ObjectPtr& value);
  // Removes the key; a key that is not there is no error.
  void Remove(std::wstring_view key);
  void Clear();
  std::uint32_t Size() const;
  // The values at this moment, in name order.
  std::vector<std::pair<std::wstring, ObjectPtr>> GetView() const;

 private:
  std::shared_ptr<const SettingsStore> store_;
  std::vector<std::wstring> path_;
};

class ApplicationDataContainer;

// The sub-containers of a container, by name (letter case ignored).
class ApplicationDataContainers {
 public:
  ApplicationDataContainers(std::shared_ptr<const SettingsStore> store, std::vector<std::wstring> path);

  bool HasKey(std::wstring_view name) const;
  // Throws E_BOUNDS when there is no such container.
  std::shared_ptr<ApplicationDataContainer> Lookup(std::wstring_view name) const;
  std::uint32_t Size() const;
  std::vector<std::wstring> Names() const;

 private:
  std::shared_ptr<const SettingsStore> store_;
  std::vector<std::wstring> path_;
};

class ApplicationDataContainer {
 public:
  ApplicationDataContainer(std::shared_ptr<const SettingsStore> store, std::vector<std::wstring> path);

  // Empty for the local settings container itself.
  std::wstring Name() const;
  std::shared_ptr<ApplicationDataContainerSettings> Values() const;
  std::shared_ptr<ApplicationDataContainers> Containers() const;
  // Always: opens the container, creating it when missing. Existing: opens it only when it exists,
  // else throws HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
  std::shared_ptr<ApplicationDataContainer> CreateContainer(std::wstring_view name,
                                                            ApplicationDataCreateDisposition disposition);
  // Removes the container with everything in it; a missing one is no error.
  void DeleteContainer(std::wstring_view name);
  // Stores a value in the container that the names lead to from this one, creating the missing
  // containers on the way, in one change of the store: when a name, the key, the value or the store is
  // refused, nothing has been created. Answers whether a value was replaced.
  bool InsertThrough(const std::vector<std::wstring>& names, std::wstring_view key, const ObjectPtr& value);

 private:
  std::shared_ptr<const SettingsStore> store_;
  std::vector<std::wstring> path_;  // container names from the local settings container down
};

class ApplicationData {
 public:
  explicit ApplicationData(std::shared_ptr<const SettingsStore> store);

  // The application data of the current process's package (the machine's package identity). A process
  // without package identity has none: throws HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE).
  static std::shared_ptr<ApplicationData> Current();

  std::shared_ptr<ApplicationDataContainer> LocalSettings() const;

 private:
  std::shared_ptr<const SettingsStore> store_;
};

// Opens the application data of any package family, as management tools do. Throws E_INVALIDARG for a
// text that is no package family name.
class ApplicationDataManager {
 public:
  static std::shared_ptr<ApplicationData> CreateForPackageFamily(std::wstring_view familyName);
};

}  // namespace pal
