/*
 * Tests the Grellow detection helpers on simulated machines built by MachineWith, which adds an
 * optional store package and a list of installer products. IsGrellowVersionSupported decides from
 * the store package when one with the exact name exists. Otherwise it decides from the
 * VersionString property of the first installer product that carries the upgrade code. The desktop
 * tests also cover handing out the product code and the parsed version.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"
#include "shared_utils/GrellowDetection.h"

using namespace pal;
using SharedUtils::FindGrellowMsiProduct;
using SharedUtils::GetGrellowPackageVersion;
using SharedUtils::GetMsiProductVersion;
using SharedUtils::InstallerVersion;
using SharedUtils::IsGrellowDesktopInstalled;
using SharedUtils::IsGrellowVersionSupported;
using SharedUtils::ProductCodeBuffer;

namespace {

// The upgrade code that DesktopGrellow products carry; products with another upgrade code are not
// related.
constexpr wchar_t kUpgradeCode[] = L"{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}";
constexpr wchar_t kProductCode[] = L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

PackageDescription GrellowPackage(PackageVersion version) {
  return {L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x", version, L"Grellow", L"x64"};
}

// Without a version string the product has no VersionString property at all.
InstallerProductDescription DesktopGrellow(std::optional<std::wstring> versionString,
                                           const wchar_t* productCode = kProductCode) {
  InstallerProductDescription product{productCode, kUpgradeCode, {}};
  if (versionString) product.properties[L"VersionString"] = *versionString;
  return product;
}

// Starts from DefaultMachine and replaces its installer products; a store package is appended only
// when one is given.
Machine MachineWith(std::optional<PackageVersion> store, std::vector<InstallerProductDescription> desktop) {
  Machine m = DefaultMachine();
  if (store) m.userPackages.push_back(GrellowPackage(*store));
  m.installerProducts = std::move(desktop);
  return m;
}

}  // namespace

TEST(IsGrellowVersionSupported, TheStorePackageDecidesAlone) {
  struct Case {
    const char* name;
    PackageVersion store;
    bool expected;
  } cases[] = {
      {"12130.0.0.0", {12130, 0, 0, 0}, true},
      {"12129.99.0.0", {12129, 99, 0, 0}, false},
      {"65535.0.0.0", {65535, 0, 0, 0}, true},
      {"12130 with a revision: the literal .0 need not match", {12130, 1, 2, 7}, true},
  };
  // Store versions from 12130.0.0.0 up count as supported, whatever the later parts are: 12129.99
  // fails and 12130.1.2.7 passes.
  for (const auto& c : cases) {
    // A desktop installation that would pass on its own is not looked at.
    ScopedMachine machine(MachineWith(c.store, {DesktopGrellow(L"13.0.0")}));
    EXPECT_EQ(IsGrellowVersionSupported(), c.expected) << c.name;
  }
}

TEST(IsGrellowVersionSupported, AStorePackageOfAnotherNameOrCaseDoesNotCount) {
  Machine m = MachineWith(std::nullopt, {DesktopGrellow(L"12.13.0")});
  auto other = GrellowPackage({1, 0, 0, 0});
  // Only the case differs, yet the package is not found.
  other.name = L"zelvininc.grellow";
  m.userPackages.push_back(other);
  ScopedMachine machine(m);
  EXPECT_EQ(GetGrellowPackageVersion(), L"");
  EXPECT_TRUE(IsGrellowVersionSupported());  // the desktop road decides
}

TEST(IsGrellowVersionSupported, WithoutAStorePackageTheDesktopVersionDecides) {
  struct Case {
    std::optional<std::wstring> versionString;
    bool expected;
  } cases[] = {
      {L"12.13.0", true},
      {L"12.12.9", false},
      {L"13.0.0", true},
      {L"118.0.0", true},
      {L"119.0.0", false},
      {L"12.13", false},      // two parts
      {std::nullopt, false},  // no "VersionString"
      {L"x12.13.0", false},
      {L" 12.13.0", true},  // the scan skips white space before a number
      {L"12.13.0.4", true},
      {L"-1.0.0", false},                            // reads as 4294967295: not below 119
      {L"12.13.0" + std::wstring(22, L'0'), true},   // 29 characters fit the buffer
      {L"12.13.0" + std::wstring(23, L'0'), false},  // 30 do not
  };
  // Supported desktop versions run from 12.13.0 up to, but not including, 119.0.0, so 12.12.9 and
  // 119.0.0 fail; a trailing fourth part is accepted and a leading letter fails.
  for (const auto& c : cases) {
    ScopedMachine machine(MachineWith(std::nullopt, {DesktopGrellow(c.versionString)}));
    EXPECT_EQ(IsGrellowVersionSupported(), c.expected) << (c.versionString ? ToUtf8(*c.versionString) : "(none)");
  }
}

TEST(IsGrellowVersionSupported, NoStorePackageAndNoRelatedProductIsFalse) {
  InstallerProductDescription unrelated{
      kProductCode, L"{00000000-0000-0000-0000-000000000000}", {{L"VersionString", L"13.0.0"}}};
  ScopedMachine machine(MachineWith(std::nullopt, {unrelated}));
  EXPECT_FALSE(IsGrellowVersionSupported());
}

TEST(IsGrellowVersionSupported, OnlyTheFirstRelatedProductIsLookedAt) {
  ScopedMachine machine(
      MachineWith(std::nullopt,
                  {DesktopGrellow(L"119.0.0"), DesktopGrellow(L"12.13.0", L"{11111111-2222-3333-4444-555555555555}")}));
  EXPECT_FALSE(IsGrellowVersionSupported());
}

TEST(IsGrellowVersionSupported, AFailingPackageQueryPropagates) {
  Machine m = MachineWith(std::nullopt, {DesktopGrellow(L"13.0.0")});
  // The failing package query throws before the passing desktop product can decide.
  m.packageManagerFailure = E_ACCESSDENIED;
  ScopedMachine machine(m);
  try {
    IsGrellowVersionSupported();
    ADD_FAILURE();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_ACCESSDENIED);
  }
}

TEST(GrellowDesktop, TheProductCodeAndVersionAreHandedOut) {
  ScopedMachine machine(MachineWith(std::nullopt, {DesktopGrellow(L"12.13.5")}));
  // Zero-initialised, so the string read back ends where the written product code ends.
  ProductCodeBuffer code{};
  ASSERT_TRUE(IsGrellowDesktopInstalled(code));
  EXPECT_EQ(std::wstring(code.data()), kProductCode);

  InstallerVersion version;
  ASSERT_TRUE(GetMsiProductVersion(kProductCode, &version));
  // 12.13.5 is parsed into major, minor and build.
  EXPECT_EQ(std::tie(version.major, version.minor, version.build), std::make_tuple(12u, 13u, 5u));
  // Either null argument makes the version read fail.
  EXPECT_FALSE(GetMsiProductVersion(nullptr, &version));
  EXPECT_FALSE(GetMsiProductVersion(kProductCode, nullptr));
  // With both outputs null, FindGrellowMsiProduct only reports that a related product exists.
  EXPECT_TRUE(FindGrellowMsiProduct(nullptr, nullptr));
}

TEST(GrellowDesktop, AProductWhoseVersionCannotBeReadIsNotFoundWhenTheVersionIsAskedFor) {
  ScopedMachine machine(MachineWith(std::nullopt, {DesktopGrellow(std::nullopt)}));
  ProductCodeBuffer code{};
  InstallerVersion version;
  // Asking for the version makes the search fail when the product has no VersionString, while
  // asking only for the code succeeds.
  EXPECT_FALSE(FindGrellowMsiProduct(&code, &version));
  EXPECT_TRUE(FindGrellowMsiProduct(&code, nullptr));
  // IsGrellowDesktopInstalled likewise answers false for such a product.
  EXPECT_FALSE(IsGrellowDesktopInstalled(code));
}
