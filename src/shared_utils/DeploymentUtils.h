// Package identity, the application's names and the versions of the user's installed packages. The
// identity flag and the two names are computed once per process (a throwing computation is tried again
// at the next call) and then only read. Any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"

namespace SharedUtils {

// True when the process has package identity. An unexpected platform answer is logged and counts as none.
// Defined in its own unit (IsPackaged.cpp) so that a program can link it alone.
bool IsPackaged();

// The application's name: string 102 of the program's string table, else the main module's base name
// without extension. Throws the HRESULT of a failed extension removal.
std::wstring GetAppName();
// The name shown to the user: the "AppDisplayName" resource, else the package's display name; the
// application name when the process is not packaged.
std::wstring GetAppDisplayName();

// The current user's package of that identity name (compared exactly) and publisher id, or null.
std::shared_ptr<pal::Package> FindPackageForCurrentUser(std::wstring_view name, std::wstring_view publisherId);
// Major.Minor.Build.Revision of that package, or empty when the user has none.
std::wstring GetPackageVersionString(std::wstring_view name, std::wstring_view publisherId);
std::wstring FormatPackageVersion(const pal::PackageVersion& version);

// The identity name of the process's package (up to its first NUL), or empty without package identity.
// Defined in PackageNames.cpp, beside IsPackaged for the programs that link only those.
std::wstring GetCurrentPackageName();
// Whether that name is exactly "ZelvinInc.Pellund".
bool IsPellundPackage();

}  // namespace SharedUtils
