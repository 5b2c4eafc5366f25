// Package identity of the current process and the packages the current user has installed, answered
// from the current machine. The runtime objects are snapshots: a package read once does not change when
// another machine is installed. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/runtime/Errors.h"

namespace pal {

// GetCurrentPackageFullName: *length is the buffer's size in characters, NUL included. Answers
// ERROR_SUCCESS with the full name copied; ERROR_INSUFFICIENT_BUFFER with *length set to the size needed;
// APPMODEL_ERROR_NO_PACKAGE for a process without identity; ERROR_INVALID_PARAMETER for a null length,
// or a null buffer with a non-zero length.
DWORD GetCurrentPackageFullName(std::uint32_t* length, wchar_t* buffer);

// The platform's full name: name_version_architecture_resourceId_publisherId (no resource id here).
std::wstring PackageFullName(const PackageDescription& package);
// The family name: name_publisherId.
std::wstring PackageFamilyName(const PackageDescription& package);

class PackageId {
 public:
  explicit PackageId(PackageDescription description) : description_(std::move(description)) {}

  std::wstring Name() const { return description_.name; }
  PackageVersion Version() const { return description_.version; }
  std::wstring Architecture() const { return description_.architecture; }
  std::wstring PublisherId() const { return description_.publisherId; }
  std::wstring FamilyName() const { return PackageFamilyName(description_); }
  std::wstring FullName() const { return PackageFullName(description_); }

 private:
  PackageDescription description_;
};

class Package {
 public:
  // The current process's package; throws HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE) without identity.
  static std::shared_ptr<Package> Current();

  explicit Package(const PackageDescription& description)
      : id_(std::make_shared<PackageId>(description)), displayName_(description.displayName) {}

  std::shared_ptr<PackageId> Id() const { return id_; }
  std::wstring DisplayName() const { return displayName_; }

 private:
  std::shared_ptr<PackageId> id_;
  std::wstring displayName_;
};

class PackageManager {
 public:
  // The user's packages of that family, in the machine's order. The family name matches ignoring
  // letter case, as the platform's does, so callers that need an exact name compare it themselves.
  // An empty user SID means the current user; the machine describes only that user's packages.
  std::vector<std::shared_ptr<Package>> FindPackagesForUser(std::wstring_view userSecurityId,
                                                            std::wstring_view packageFamilyName) const;
};

}  // namespace pal
