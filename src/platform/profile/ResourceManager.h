// The platform's resource manager for the package's resources: maps of named subtrees and strings,
// read from the current machine's resource file. Maps, candidates and contexts are immutable snapshots
// that keep their resources alive; any thread may use them.
//
// Keys: a relative key ("AppDisplayName", "Sub/Name") resolves from the map it is asked of; an absolute
// key ("/Vexa.UI.Controls/Resources/AgentAlert_Title") resolves from the root of that map's resource map.
// Names match ignoring letter case, as the platform's do.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/profile/ResourceFile.h"

namespace pal {

// The qualifiers (language, scale, ...) that pick among a resource's candidates. This machine holds one
// candidate per resource, so a context only has to exist.
class ResourceContext {
 public:
  static std::shared_ptr<ResourceContext> GetForViewIndependentUse();
};

class ResourceCandidate {
 public:
  explicit ResourceCandidate(std::wstring value) : value_(std::move(value)) {}
  std::wstring ValueAsString() const { return value_; }

 private:
  std::wstring value_;
};

namespace detail {
struct ResourceSource {
  std::shared_ptr<const Machine> machine;
  std::shared_ptr<const PackageResources> resources;
};
}  // namespace detail

class ResourceMap {
 public:
  ResourceMap(std::shared_ptr<const detail::ResourceSource> source, const ResourceNode* root, const ResourceNode* node)
      : source_(std::move(source)), root_(root), node_(node) {}

  // The subtree at that name or path; null when there is none (or it names a string).
  std::shared_ptr<ResourceMap> GetSubtree(std::wstring_view name) const;
  // The string resource at that key; null when there is none. A null context means the default one.
  // Throws the machine's resourceValueFailures entry for the key.
  std::shared_ptr<ResourceCandidate> GetValue(std::wstring_view key,
                                              const std::shared_ptr<ResourceContext>& context = nullptr) const;

 private:
  const ResourceNode* Resolve(std::wstring_view path) const;

  std::shared_ptr<const detail::ResourceSource> source_;
  const ResourceNode* root_;
  const ResourceNode* node_;
};

// One entry of AllResourceMaps: the map's name and the map.
class ResourceMapEntry {
 public:
  ResourceMapEntry(std::wstring key, std::shared_ptr<ResourceMap> value)
      : key_(std::move(key)), value_(std::move(value)) {}
  const std::wstring& Key() const { return key_; }
  const std::shared_ptr<ResourceMap>& Value() const { return value_; }

 private:
  std::wstring key_;
  std::shared_ptr<ResourceMap> value_;
};

class ResourceManager {
 public:
  // The manager of the current machine's resources. Throws the machine's resourceManagerFailure, and
  // HRESULT_FROM_WIN32(ERROR_INVALID_DATA) with the file's error line for a bad resource file.
  static std::shared_ptr<ResourceManager> Current();

  explicit ResourceManager(std::shared_ptr<const detail::ResourceSource> source) : source_(std::move(source)) {}

  // Every map, in the resource file's order.
  std::vector<ResourceMapEntry> AllResourceMaps() const;
  std::shared_ptr<ResourceMap> MainResourceMap() const;

 private:
  std::shared_ptr<const detail::ResourceSource> source_;
};

}  // namespace pal
