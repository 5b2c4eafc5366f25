/*
 * Works out the application's name and display name once per process, and finds the current user's
 * package by name and publisher id to format its version. The name comes from a string resource of
 * the main module, else from the module file's base name without extension; a packaged process's
 * display name comes from the AppDisplayName resource string, else from the package's own display
 * name.
 */
#include "shared_utils/DeploymentUtils.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>

#include "platform/process/Module.h"
#include "platform/process/PathCch.h"
#include "platform/runtime/InitOnce.h"
#include "platform/runtime/Text.h"
#include "shared_utils/ResourceStrings.h"

namespace SharedUtils {

namespace {

constexpr std::uint32_t kAppNameStringId = 102;

std::wstring LoadAppName() {
  wchar_t loaded[256] = {};
  // LoadStringW fills at most 256 characters including the terminator; a missing or empty string
  // gives no positive count and falls back to the file name.
  const int count = pal::LoadStringW(pal::GetModuleHandleW(nullptr), kAppNameStringId, loaded, 256);
  if (count > 0) return std::wstring(loaded, static_cast<std::size_t>(count));

  // The main module's base name; what the query answers is not examined, an empty buffer gives an empty name.
  wchar_t path[pal::MAX_PATH] = {};
  pal::GetModuleFileNameW(nullptr, path, pal::MAX_PATH);
  const std::wstring_view full = pal::UpToNul(std::wstring_view(path, pal::MAX_PATH));
  // Either separator ends the folder part: C:\Apps\Tool.exe gives Tool.exe, then Tool once the
  // extension is removed.
  const auto separator = full.find_last_of(L"\\/");
  const std::wstring_view base = separator == std::wstring_view::npos ? full : full.substr(separator + 1);
  wchar_t name[pal::MAX_PATH] = {};
  std::copy(base.begin(), base.end(), name);  // base is shorter than the path buffer, so NUL-terminated
  // A failure to strip the extension throws; a name without an extension stays as it is.
  if (const pal::HRESULT hr = pal::PathCchRemoveExtension(name, pal::MAX_PATH); pal::FAILED(hr)) pal::ThrowHr(hr);
  return std::wstring(pal::UpToNul(std::wstring_view(name, pal::MAX_PATH)));
}

std::wstring LoadAppDisplayName() {
  // An unpackaged process shows its application name.
  if (!IsPackaged()) return GetAppName();
  std::wstring name = GetResourceString(L"AppDisplayName", L"Resources");
  // An empty resource string falls back to the package's display name.
  if (name.empty()) name = std::wstring(pal::UpToNul(pal::Package::Current()->DisplayName()));
  return name;
}

}  // namespace

std::wstring GetAppName() {
  // InitOnce computes the name the first time it is asked for and answers that value afterwards.
  static pal::InitOnce<std::wstring> appName;
  return appName.Get(LoadAppName);
}

std::wstring GetAppDisplayName() {
  static pal::InitOnce<std::wstring> displayName;
  return displayName.Get(LoadAppDisplayName);
}

std::shared_ptr<pal::Package> FindPackageForCurrentUser(std::wstring_view name, std::wstring_view publisherId) {
  // A name Sample.App and publisher id abc123 give the family name Sample.App_abc123.
  const std::wstring familyName = std::wstring(name) + L"_" + std::wstring(publisherId);
  // The platform matches the family name ignoring case; the identity name must match exactly.
  for (auto& package : pal::PackageManager().FindPackagesForUser(L"", familyName))
    if (package->Id()->Name() == name) return package;
  return nullptr;
}

std::wstring GetPackageVersionString(std::wstring_view name, std::wstring_view publisherId) {
  const auto package = FindPackageForCurrentUser(name, publisherId);
  // A package that is not found answers an empty string, not an error.
  return package ? FormatPackageVersion(package->Id()->Version()) : std::wstring();
}

std::wstring FormatPackageVersion(const pal::PackageVersion& version) {
  // Each of the four parts is written in decimal without padding: Major 1, Minor 2, Build 30 and
  // Revision 0 give 1.2.30.0.
  return fmt::format(L"{}.{}.{}.{}", version.Major, version.Minor, version.Build, version.Revision);
}

}  // namespace SharedUtils
