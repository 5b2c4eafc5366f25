/*
 * Builds package full and family names from a PackageDescription and answers package queries from
 * the current machine. It answers the process's own identity either as a name copied under the
 * platform's buffer-size rules or as a Package object, and it lists the user's packages filtered
 * by family name. Each query reads CurrentMachine() afresh. A packageFullNameQueryResult set on
 * the machine overrides the normal outcome of the name query.
 */
#include "platform/machine/Package.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>

#include "platform/runtime/Text.h"

namespace pal {

std::wstring PackageFullName(const PackageDescription& p) {
  return fmt::format(L"{}_{}.{}.{}.{}_{}__{}", p.name, p.version.Major, p.version.Minor, p.version.Build,
                     p.version.Revision, p.architecture, p.publisherId);
}

std::wstring PackageFamilyName(const PackageDescription& p) { return p.name + L"_" + p.publisherId; }

DWORD GetCurrentPackageFullName(std::uint32_t* length, wchar_t* buffer) {
  if (length == nullptr) return ERROR_INVALID_PARAMETER;
  const auto machine = CurrentMachine();
  const bool identity = machine->currentPackage.has_value();
  const std::wstring full = identity ? PackageFullName(*machine->currentPackage) : std::wstring();
  // Counts the terminating NUL: the 20-character name above needs 21.
  const auto needed = static_cast<std::uint32_t>(full.size() + 1);

  if (machine->packageFullNameQueryResult) {
    const DWORD rc = *machine->packageFullNameQueryResult;
    // Only this code writes *length, with the real size or 0 without identity; any other forced
    // code leaves *length as the caller passed it.
    if (rc == ERROR_INSUFFICIENT_BUFFER) *length = identity ? needed : 0;
    return rc;
  }
  if (!identity) {
    *length = 0;
    return APPMODEL_ERROR_NO_PACKAGE;
  }
  // The size check comes before the buffer check, so a null buffer with *length 0 answers
  // ERROR_INSUFFICIENT_BUFFER and the size needed.
  if (*length < needed) {
    *length = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  std::copy(full.begin(), full.end(), buffer);
  buffer[full.size()] = L'\0';
  *length = needed;
  return ERROR_SUCCESS;
}

std::shared_ptr<Package> Package::Current() {
  const auto machine = CurrentMachine();
  if (!machine->currentPackage)
    throw HResultError(HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE), L"The process has no package identity.");
  // The description is copied, so the Package does not follow later machine changes.
  return std::make_shared<Package>(*machine->currentPackage);
}

std::vector<std::shared_ptr<Package>> PackageManager::FindPackagesForUser(std::wstring_view,
                                                                          std::wstring_view packageFamilyName) const {
  const auto machine = CurrentMachine();
  // A machine-set failure is thrown before any search.
  if (machine->packageManagerFailure) throw HResultError(*machine->packageManagerFailure);
  std::vector<std::shared_ptr<Package>> found;
  // The user SID is ignored; only the current user's packages are searched.
  for (const auto& p : machine->userPackages)
    if (EqualsIgnoreCase(PackageFamilyName(p), packageFamilyName)) found.push_back(std::make_shared<Package>(p));
  return found;
}

}  // namespace pal
