/*
 * Serves the package's resources through ResourceMap views over one parsed PackageResources per
 * machine. Current() builds a manager and caches it under g_managerMutex, keyed by the machine
 * object. Every map handed out shares a detail::ResourceSource that owns the machine and the
 * parsed resources, so the raw node pointers in each view stay valid while any view lives. Resolve
 * walks a slash-separated path through the node tree; GetSubtree and GetValue keep only the kind
 * of node they want.
 */
#include "platform/profile/ResourceManager.h"

#include <mutex>

#include "platform/runtime/Text.h"

namespace pal {
namespace {

std::mutex g_managerMutex;
std::shared_ptr<ResourceManager> g_manager;       // guarded by g_managerMutex
std::shared_ptr<const Machine> g_managerMachine;  // the machine g_manager describes, guarded by g_managerMutex

}  // namespace

std::shared_ptr<ResourceContext> ResourceContext::GetForViewIndependentUse() {
  // One shared, empty context for the whole process, since a context only has to exist.
  static const auto context = std::make_shared<ResourceContext>();
  return context;
}

const ResourceNode* ResourceMap::Resolve(std::wstring_view path) const {
  const ResourceNode* at = node_;
  // A leading slash restarts from the map's root: "/Sub/Name" asked of any subtree looks up Sub in
  // root_, then Name in Sub.
  if (path.starts_with(L'/')) {
    at = root_;
    path.remove_prefix(1);
  }
  // An empty key, or a lone "/", names nothing.
  if (path.empty()) return nullptr;
  // Reaching a string before the path is used up (for example "Title/More" where Title is a
  // string) ends the loop with null.
  while (at != nullptr && !at->isString) {
    const auto slash = path.find(L'/');
    at = at->Child(path.substr(0, slash));
    if (slash == std::wstring_view::npos) return at;
    path.remove_prefix(slash + 1);
  }
  return nullptr;
}

std::shared_ptr<ResourceMap> ResourceMap::GetSubtree(std::wstring_view name) const {
  const ResourceNode* found = Resolve(name);
  if (found == nullptr || found->isString) return nullptr;
  return std::make_shared<ResourceMap>(source_, root_, found);
}

std::shared_ptr<ResourceCandidate> ResourceMap::GetValue(std::wstring_view key,
                                                         const std::shared_ptr<ResourceContext>&) const {
  const auto& failures = source_->machine->resourceValueFailures;
  // The injected failure is looked up by the key exactly as passed and before resolving, so it
  // fires whether or not the resource exists.
  if (auto failure = failures.find(std::wstring(key)); failure != failures.end()) throw HResultError(failure->second);
  const ResourceNode* found = Resolve(key);
  if (found == nullptr || !found->isString) return nullptr;
  return std::make_shared<ResourceCandidate>(found->value);
}

std::shared_ptr<ResourceManager> ResourceManager::Current() {
  auto machine = CurrentMachine();
  // Checked on every call, even when a cached manager exists, so setting the failure takes effect
  // at once.
  if (machine->resourceManagerFailure) throw HResultError(*machine->resourceManagerFailure);
  std::lock_guard lock(g_managerMutex);
  // A cache hit needs the very same machine object; another machine rebuilds the manager.
  if (g_manager && g_managerMachine == machine) return g_manager;
  std::shared_ptr<const PackageResources> resources;
  try {
    resources = LoadPackageResources(*machine);
  } catch (const ResourceFileError& e) {
    // Parse errors become an HRESULT carrying the file's error line; the cache is left untouched.
    throw HResultError(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), FromUtf8(e.what()));
  }
  g_manager = std::make_shared<ResourceManager>(
      std::make_shared<const detail::ResourceSource>(detail::ResourceSource{machine, std::move(resources)}));
  g_managerMachine = std::move(machine);
  return g_manager;
}

std::vector<ResourceMapEntry> ResourceManager::AllResourceMaps() const {
  std::vector<ResourceMapEntry> entries;
  for (const auto& map : source_->resources->maps)
    entries.emplace_back(map.name, std::make_shared<ResourceMap>(source_, &map, &map));
  return entries;
}

std::shared_ptr<ResourceMap> ResourceManager::MainResourceMap() const {
  for (const auto& map : source_->resources->maps)
    if (map.name == source_->resources->mainMap) return std::make_shared<ResourceMap>(source_, &map, &map);
  return nullptr;  // a parsed file always names one of its maps
}

}  // namespace pal
