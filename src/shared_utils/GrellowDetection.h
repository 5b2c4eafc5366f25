// The maker's older media product, Grellow, which may run beside this program: its store package or its
// desktop installation (found by upgrade code in the installer's database), and whether the installed
// version may run beside this program. The store package, when the user has it, decides alone.
// Nothing is cached: every call asks the package manager and the installer again. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace SharedUtils {

// A desktop installation's version, read from the installer's "VersionString".
struct InstallerVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};

// A caller's buffer for a product code (a braced GUID and its terminator fit with room to spare).
using ProductCodeBuffer = std::array<wchar_t, 50>;

// True when the installed Grellow may run beside this program: a store package of major version 12130
// or later, else (no store package) a desktop installation of version 12.13 or later. A failing
// package query throws its HRESULT; the installer's failures only answer false.
bool IsGrellowVersionSupported();

// Major.Minor.Build.Revision of the user's Grellow store package; empty when the user has none.
std::wstring GetGrellowPackageVersion();

// True when the first product related to Grellow's upgrade code is installed with a version below 119;
// productCode then holds its product code.
bool IsGrellowDesktopInstalled(ProductCodeBuffer& productCode);

// The first product related to Grellow's upgrade code: true when there is one (and, when version is
// asked for, its version can be read). Fills whichever of productCode and version are given.
bool FindGrellowMsiProduct(ProductCodeBuffer* productCode, InstallerVersion* version);

// The installed product's version ("major.minor.build" at least); false for a missing argument, a
// failing installer query, a value of 30 characters or more, or fewer than three numbers.
bool GetMsiProductVersion(const wchar_t* productCode, InstallerVersion* version);

}  // namespace SharedUtils
