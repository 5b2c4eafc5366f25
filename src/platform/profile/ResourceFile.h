// The package's resource index as this machine keeps it: a JSON file of resource maps, each a tree of
// named subtrees (objects) and string resources (strings), in the file's order. The default resources
// are compiled in; a machine's resourcesFile names another file. Reading stops at the first mistake
// with one line naming the file, the place (a JSON pointer) and what was expected. Pure parsing; any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/profile/MachineProfile.h"

namespace pal {

class ResourceFileError : public ProfileError {
 public:
  using ProfileError::ProfileError;
};

struct ResourceNode {
  std::wstring name;
  bool isString = false;
  std::wstring value;                  // a string resource's text
  std::vector<ResourceNode> children;  // a subtree's members, in the file's order

  // The member of that name, ignoring letter case as the platform's resource names do; null when absent.
  const ResourceNode* Child(std::wstring_view childName) const;
};

struct PackageResources {
  std::wstring mainMap;
  std::vector<ResourceNode> maps;  // each map's root, named after the map, in the file's order
};

// fileName names the source in error lines.
PackageResources ParsePackageResources(std::string_view text, const std::string& fileName);
PackageResources LoadPackageResourcesFile(const std::filesystem::path& file);
// The machine's resources: its resourcesFile, else the compiled-in default (read once).
std::shared_ptr<const PackageResources> LoadPackageResources(const Machine& machine);

}  // namespace pal
