/*
 * Decides whether the installed Grellow may run beside this program. The user's store package
 * answers first, and only when there is none is the installer's database searched by upgrade code.
 * IsGrellowVersionSupported goes through IsGrellowDesktopInstalled, FindGrellowMsiProduct and
 * GetMsiProductVersion, and each step answers false at its first failure.
 */
#include "shared_utils/GrellowDetection.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <tuple>

#include "platform/win32/Installer.h"
#include "shared_utils/DeploymentUtils.h"

namespace SharedUtils {

namespace {

constexpr wchar_t kGrellowPackageName[] = L"ZelvinInc.Grellow";
constexpr wchar_t kGrellowPublisherId[] = L"q8fw2lmk7rd3x";
constexpr wchar_t kGrellowUpgradeCode[] = L"{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}";

// The first store version that may run beside this program; a desktop installation counts as one
// only below version 119.
constexpr unsigned kFirstSupportedStoreMajor = 12130;
constexpr std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> kFirstNonDesktopVersion{119, 0, 0};

}  // namespace

std::wstring GetGrellowPackageVersion() { return GetPackageVersionString(kGrellowPackageName, kGrellowPublisherId); }

bool IsGrellowVersionSupported() {
  const std::wstring packageVersion = GetGrellowPackageVersion();
  if (!packageVersion.empty()) {
    // The store package decides alone, whatever a desktop installation would say.
    unsigned major = 0, minor = 0, build = 0;
    // The count is 3 once build is read, so the revision is never checked: "12130.2.0.0" passes
    // and "12129.9.0.0" does not.
    return std::swscanf(packageVersion.c_str(), L"%u.%u.%u.0", &major, &minor, &build) == 3 &&
           major >= kFirstSupportedStoreMajor;
  }
  ProductCodeBuffer productCode{};
  if (!IsGrellowDesktopInstalled(productCode)) return false;
  InstallerVersion version;
  if (!GetMsiProductVersion(productCode.data(), &version)) return false;
  // Reached only with a desktop version below 119, so 12.13.0 up to 118.x passes and 12.12.9 does
  // not.
  return version.major > 12 || (version.major == 12 && version.minor >= 13);
}

bool IsGrellowDesktopInstalled(ProductCodeBuffer& productCode) {
  InstallerVersion version;
  if (!FindGrellowMsiProduct(&productCode, &version)) return false;
  // The fields are compared in order, so 118.99.0 is below 119.0.0 and 119.0.0 itself is not.
  return std::tie(version.major, version.minor, version.build) < kFirstNonDesktopVersion;
}

bool FindGrellowMsiProduct(ProductCodeBuffer* productCode, InstallerVersion* version) {
  wchar_t product[pal::kProductCodeBufferLength] = {};
  // Only the first related product is looked at.
  if (pal::MsiEnumRelatedProductsW(kGrellowUpgradeCode, 0, 0, product) != pal::ERROR_SUCCESS) return false;
  // A version that cannot be read fails the search before productCode is written.
  if (version != nullptr && !GetMsiProductVersion(product, version)) return false;
  if (productCode != nullptr) {
    const std::size_t length = wcsnlen(product, std::size(product));
    // This keeps room for the terminator: a code of 50 characters or more is cut to 49.
    const std::size_t copied = length < productCode->size() ? length : productCode->size() - 1;
    std::copy_n(product, copied, productCode->begin());
    (*productCode)[copied] = L'\0';
  }
  return true;
}

bool GetMsiProductVersion(const wchar_t* productCode, InstallerVersion* version) {
  if (productCode == nullptr || version == nullptr) return false;
  wchar_t text[30] = {};
  pal::DWORD count = static_cast<pal::DWORD>(std::size(text));
  if (pal::MsiGetProductInfoW(productCode, pal::INSTALLPROPERTY_VERSIONSTRING, text, &count) != pal::ERROR_SUCCESS)
    return false;
  unsigned major = 0, minor = 0, build = 0;
  // Parts after the third are ignored: "12.13.4021.0" gives 12, 13 and 4021.
  if (std::swscanf(text, L"%u.%u.%u", &major, &minor, &build) != 3) return false;
  *version = {major, minor, build};
  return true;
}

}  // namespace SharedUtils
