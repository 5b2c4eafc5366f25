/*
 * Exposes a settings store as a tree of named containers that hold boxed scalar values. Each
 * container object, values view and containers view holds only the shared store and the list of
 * names that leads to it from the root. Every call reads the whole tree afresh, or edits it
 * through the store's Update, and finds its container again by that path. A container deleted
 * meanwhile therefore shows up at the next call as ERROR_FILE_NOT_FOUND. Update callbacks answer
 * whether they changed anything, and an edit that changes nothing answers false.
 */
#include "platform/storage/ApplicationData.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/runtime/Errors.h"
#include "platform/storage/SettingsFormat.h"
#include "platform/storage/SettingsStore.h"

namespace pal {
namespace {

std::wstring Describe(const std::vector<std::wstring>& path) {
  std::wstring text;
  // Names are joined with backslashes for messages, so {"a","b"} gives a\b and the root's empty
  // path gives an empty text.
  for (const auto& name : path) text += (text.empty() ? L"" : L"\\") + name;
  return text;
}

// The container at path, or null when it (or one above it) no longer exists.
const SettingsNode* Find(const SettingsNode& root, const std::vector<std::wstring>& path) {
  const SettingsNode* node = &root;
  for (const auto& name : path) {
    auto it = node->containers.find(name);
    // A missing step anywhere along the path answers null; callers turn that into ThrowGone.
    if (it == node->containers.end()) return nullptr;
    node = &it->second;
  }
  return node;
}

SettingsNode* Find(SettingsNode& root, const std::vector<std::wstring>& path) {
  // The mutable overload reuses the const walk; casting away const only restores what root already
  // allowed.
  return const_cast<SettingsNode*>(Find(static_cast<const SettingsNode&>(root), path));
}

[[noreturn]] void ThrowGone(const std::vector<std::wstring>& path, SourceLocation where = SourceLocation::current()) {
  ThrowHrMsg(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
             fmt::format(L"the settings container \"{}\" no longer exists", Describe(path)), where);
}

SettingsNode ReadContainer(const SettingsStore& store, const std::vector<std::wstring>& path) {
  // The whole tree is read and a copy of the one container is returned, so callers may move out of
  // it.
  SettingsNode root = store.Read();
  const SettingsNode* node = Find(root, path);
  if (node == nullptr) ThrowGone(path);
  return *node;
}

void CheckOrThrow(const std::wstring& problem, SourceLocation where = SourceLocation::current()) {
  if (!problem.empty()) ThrowHrMsg(E_INVALIDARG, problem, where);
}

// Stores a value in the container that names lead to below the container at path, creating the missing
// containers on the way, as one change of the store; the key and the value are checked first, so that a
// refusal creates nothing. Answers whether a value was replaced.
bool InsertValue(const SettingsStore& store, const std::vector<std::wstring>& path,
                 const std::vector<std::wstring>& names, std::wstring_view key, const ObjectPtr& value) {
  // Both checks run before Update, so a refused key or value never creates the containers in
  // names.
  CheckOrThrow(CheckSettingKey(key));
  const auto boxed = TryAs<PropertyValue>(value);
  if (boxed == nullptr)
    ThrowHrMsg(E_INVALIDARG, value ? L"a setting holds only boxed scalar values" : L"a setting cannot hold null");
  CheckOrThrow(CheckSettingValue(boxed->Get()));
  bool replaced = false;
  store.Update([&](SettingsNode& root) {
    SettingsNode* node = Find(root, path);
    if (node == nullptr) ThrowGone(path);
    // try_emplace finds or creates each intermediate container in turn.
    for (const auto& name : names) node = &node->containers.try_emplace(name).first->second;
    auto it = node->values.find(key);
    // replaced reports an existing key even when the value is identical and nothing is written.
    replaced = it != node->values.end();
    // The same value again is no change: the file stays as it is (nothing to write and flush).
    if (replaced && IdenticalValues(it->second, boxed->Get())) return false;
    if (replaced)
      it->second = boxed->Get();  // the first spelling of the name stays
    else
      node->values.emplace(std::wstring(key), boxed->Get());
    return true;
  });
  return replaced;
}

}  // namespace

// --- values ---

ApplicationDataContainerSettings::ApplicationDataContainerSettings(std::shared_ptr<const SettingsStore> store,
                                                                   std::vector<std::wstring> path)
    : store_(std::move(store)), path_(std::move(path)) {}

bool ApplicationDataContainerSettings::HasKey(std::wstring_view key) const {
  return ReadContainer(*store_, path_).values.contains(key);
}

ObjectPtr ApplicationDataContainerSettings::Lookup(std::wstring_view key) const {
  SettingsNode node = ReadContainer(*store_, path_);
  auto it = node.values.find(key);
  // The value is moved out of the local copy, which is discarded afterwards.
  return it == node.values.end() ? nullptr : std::make_shared<PropertyValue>(std::move(it->second));
}

bool ApplicationDataContainerSettings::Insert(std::wstring_view key, const ObjectPtr& value) {
  return InsertValue(*store_, path_, {}, key, value);
}

void ApplicationDataContainerSettings::Remove(std::wstring_view key) {
  store_->Update([&](SettingsNode& root) {
    SettingsNode* node = Find(root, path_);
    if (node == nullptr) ThrowGone(path_);
    auto it = node->values.find(key);
    // A missing key is neither an error nor a change.
    if (it == node->values.end()) return false;
    node->values.erase(it);
    return true;
  });
}

void ApplicationDataContainerSettings::Clear() {
  store_->Update([&](SettingsNode& root) {
    SettingsNode* node = Find(root, path_);
    if (node == nullptr) ThrowGone(path_);
    // An already empty container counts as no change.
    if (node->values.empty()) return false;
    node->values.clear();
    return true;
  });
}

std::uint32_t ApplicationDataContainerSettings::Size() const {
  return static_cast<std::uint32_t>(ReadContainer(*store_, path_).values.size());
}

std::vector<std::pair<std::wstring, ObjectPtr>> ApplicationDataContainerSettings::GetView() const {
  SettingsNode node = ReadContainer(*store_, path_);
  std::vector<std::pair<std::wstring, ObjectPtr>> view;
  view.reserve(node.values.size());
  for (auto& [key, data] : node.values) view.emplace_back(key, std::make_shared<PropertyValue>(std::move(data)));
  return view;
}

// --- containers ---

ApplicationDataContainers::ApplicationDataContainers(std::shared_ptr<const SettingsStore> store,
                                                     std::vector<std::wstring> path)
    : store_(std::move(store)), path_(std::move(path)) {}

bool ApplicationDataContainers::HasKey(std::wstring_view name) const {
  return ReadContainer(*store_, path_).containers.contains(name);
}

std::shared_ptr<ApplicationDataContainer> ApplicationDataContainers::Lookup(std::wstring_view name) const {
  SettingsNode node = ReadContainer(*store_, path_);
  auto it = node.containers.find(name);
  // A missing child name is E_BOUNDS here, while CreateContainer with Existing reports
  // ERROR_FILE_NOT_FOUND for the same case.
  if (it == node.containers.end()) ThrowHrMsg(E_BOUNDS, fmt::format(L"there is no settings container \"{}\"", name));
  auto path = path_;
  // The path takes the name as stored in the map, not the caller's spelling.
  path.push_back(it->first);
  return std::make_shared<ApplicationDataContainer>(store_, std::move(path));
}

std::uint32_t ApplicationDataContainers::Size() const {
  return static_cast<std::uint32_t>(ReadContainer(*store_, path_).containers.size());
}

std::vector<std::wstring> ApplicationDataContainers::Names() const {
  std::vector<std::wstring> names;
  // The range-for keeps ReadContainer's temporary result alive for the whole loop.
  for (const auto& [name, child] : ReadContainer(*store_, path_).containers) names.push_back(name);
  return names;
}

ApplicationDataContainer::ApplicationDataContainer(std::shared_ptr<const SettingsStore> store,
                                                   std::vector<std::wstring> path)
    : store_(std::move(store)), path_(std::move(path)) {}

// The root container has an empty path and so an empty name.
std::wstring ApplicationDataContainer::Name() const { return path_.empty() ? std::wstring() : path_.back(); }

std::shared_ptr<ApplicationDataContainerSettings> ApplicationDataContainer::Values() const {
  return std::make_shared<ApplicationDataContainerSettings>(store_, path_);
}

std::shared_ptr<ApplicationDataContainers> ApplicationDataContainer::Containers() const {
  return std::make_shared<ApplicationDataContainers>(store_, path_);
}

std::shared_ptr<ApplicationDataContainer> ApplicationDataContainer::CreateContainer(
    std::wstring_view name, ApplicationDataCreateDisposition disposition) {
  CheckOrThrow(CheckContainerName(name));
  if (disposition != ApplicationDataCreateDisposition::Always &&
      disposition != ApplicationDataCreateDisposition::Existing)
    ThrowHrMsg(E_INVALIDARG, L"unknown container creation disposition");
  // The new container would sit one level below path_, and that depth must not exceed
  // kMaxContainerDepth.
  if (path_.size() + 1 > kMaxContainerDepth)
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"settings containers nest at most {} deep", kMaxContainerDepth));
  auto path = path_;
  if (disposition == ApplicationDataCreateDisposition::Existing) {
    // Existing only reads: nothing is written, and a missing child throws.
    SettingsNode node = ReadContainer(*store_, path_);
    auto it = node.containers.find(name);
    if (it == node.containers.end())
      ThrowHrMsg(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), fmt::format(L"there is no settings container \"{}\"", name));
    path.push_back(it->first);
  } else {
    store_->Update([&](SettingsNode& root) {
      SettingsNode* node = Find(root, path_);
      if (node == nullptr) ThrowGone(path_);
      // Always keeps an existing container with its contents and creates only a missing one;
      // created tells Update whether anything changed.
      auto [it, created] = node->containers.try_emplace(std::wstring(name));
      path.push_back(it->first);
      return created;
    });
  }
  return std::make_shared<ApplicationDataContainer>(store_, std::move(path));
}

void ApplicationDataContainer::DeleteContainer(std::wstring_view name) {
  store_->Update([&](SettingsNode& root) {
    SettingsNode* node = Find(root, path_);
    if (node == nullptr) ThrowGone(path_);
    auto it = node->containers.find(name);
    if (it == node->containers.end()) return false;
    node->containers.erase(it);
    return true;
  });
}

bool ApplicationDataContainer::InsertThrough(const std::vector<std::wstring>& names, std::wstring_view key,
                                             const ObjectPtr& value) {
  // The depth counts every container the insert might create below path_.
  if (path_.size() + names.size() > kMaxContainerDepth)
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"settings containers nest at most {} deep", kMaxContainerDepth));
  // All names are checked before InsertValue, so one invalid name means none of the others are
  // created.
  for (const auto& name : names) CheckOrThrow(CheckContainerName(name));
  return InsertValue(*store_, path_, names, key, value);
}

// --- application data ---

ApplicationData::ApplicationData(std::shared_ptr<const SettingsStore> store) : store_(std::move(store)) {}

std::shared_ptr<ApplicationData> ApplicationData::Current() {
  auto machine = CurrentMachine();
  // Without a package identity there is no family name to key the settings by.
  if (!machine->currentPackage)
    ThrowHrMsg(HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE), L"The process has no package identity.");
  // Each call builds a new ApplicationData and store for the current package's family.
  return ApplicationDataManager::CreateForPackageFamily(PackageFamilyName(*machine->currentPackage));
}

std::shared_ptr<ApplicationDataContainer> ApplicationData::LocalSettings() const {
  // The root container is the one with an empty path, the store's top node.
  return std::make_shared<ApplicationDataContainer>(store_, std::vector<std::wstring>{});
}

std::shared_ptr<ApplicationData> ApplicationDataManager::CreateForPackageFamily(std::wstring_view familyName) {
  // The store is made from DataRoot() and the given family name.
  return std::make_shared<ApplicationData>(std::make_shared<const SettingsStore>(DataRoot(), familyName));
}

}  // namespace pal
