/*
 * Tests for the package identity and package-manager calls, answered from the described machine.
 * Each test builds a Machine, installs it with ScopedMachine, then checks the results.
 * Package::Current and GetCurrentPackageFullName read currentPackage, and
 * packageFullNameQueryResult can override the query's answer. PackageManager::FindPackagesForUser
 * reads userPackages, and packageManagerFailure makes it throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/Package.h"

using namespace pal;

namespace {

// Builds a package description from its parts, with an empty display name unless one is given.
PackageDescription Describe(std::wstring name, std::wstring publisher, PackageVersion version,
                            std::wstring display = L"") {
  PackageDescription p;
  p.name = std::move(name);
  p.publisherId = std::move(publisher);
  p.version = version;
  p.displayName = std::move(display);
  return p;
}

// A machine whose current package has every identity field set, so the full name, the family name
// and the display name can all be checked.
Machine WithPackage() {
  Machine m;
  m.currentPackage = Describe(L"ZelvinInc.KorvoWin", L"h3r5tz0kq7vsc", {1, 2, 3, 4}, L"Korvo");
  return m;
}

}  // namespace

TEST(Package, FullNameQueryAnswersWithThePlatformsCodes) {
  const std::wstring full = L"ZelvinInc.KorvoWin_1.2.3.4_x64__h3r5tz0kq7vsc";
  ScopedMachine machine(WithPackage());

  std::uint32_t length = 0;
  // With no buffer and a length of zero, the call fails and reports the length it needs, counting
  // the terminator. Here that is full.size() + 1.
  EXPECT_EQ(GetCurrentPackageFullName(&length, nullptr), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, full.size() + 1);

  // Filling with '#' means the c_str() comparison below only passes if the call wrote the
  // terminator into the last slot.
  std::wstring buffer(length, L'#');
  EXPECT_EQ(GetCurrentPackageFullName(&length, buffer.data()), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(buffer.c_str()), full);

  std::uint32_t small = 5;
  wchar_t tooSmall[5] = {L'x', L'x', L'x', L'x', L'x'};
  // Five slots are fewer than the length it needs, so the call fails, reports that length and
  // leaves the buffer untouched.
  EXPECT_EQ(GetCurrentPackageFullName(&small, tooSmall), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small, full.size() + 1);
  EXPECT_EQ(tooSmall[0], L'x');  // nothing written into a buffer that is too small

  std::uint32_t enough = 100;
  // A large length with a null buffer, or a null length pointer, is refused outright rather than
  // treated as a size query.
  EXPECT_EQ(GetCurrentPackageFullName(&enough, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetCurrentPackageFullName(nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(Package, WithoutIdentityTheQueryAnswersNoPackageAndCurrentThrows) {
  // An empty Machine has no current package, so the query answers APPMODEL_ERROR_NO_PACKAGE.
  // Package::Current throws that error wrapped by HRESULT_FROM_WIN32.
  ScopedMachine machine(Machine{});
  std::uint32_t length = 0;
  EXPECT_EQ(GetCurrentPackageFullName(&length, nullptr), APPMODEL_ERROR_NO_PACKAGE);
  try {
    Package::Current();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE));
  }
}

TEST(Package, ADescribedQueryResultOverridesTheRawOne) {
  Machine m = WithPackage();
  // The described result wins even though a package is present.
  m.packageFullNameQueryResult = ERROR_NOT_SUPPORTED;
  ScopedMachine machine(std::move(m));
  std::uint32_t length = 0;
  EXPECT_EQ(GetCurrentPackageFullName(&length, nullptr), ERROR_NOT_SUPPORTED);
}

TEST(Package, CurrentGivesIdentityAndDisplayName) {
  ScopedMachine machine(WithPackage());
  const auto package = Package::Current();
  EXPECT_EQ(package->Id()->Name(), L"ZelvinInc.KorvoWin");
  EXPECT_EQ(package->Id()->Version(), (PackageVersion{1, 2, 3, 4}));
  // The family name joins the name and the publisher id with one underscore and leaves out the
  // version and architecture.
  EXPECT_EQ(package->Id()->FamilyName(), L"ZelvinInc.KorvoWin_h3r5tz0kq7vsc");
  EXPECT_EQ(package->DisplayName(), L"Korvo");
}

TEST(PackageManager, FindsByFamilyNameIgnoringCaseInTheMachinesOrder) {
  Machine m;
  m.userPackages = {
      Describe(L"ZelvinInc.Other", L"q8fw2lmk7rd3x", {9, 9, 9, 9}),
      Describe(L"zelvininc.grellow", L"q8fw2lmk7rd3x", {1, 0, 0, 0}),
      Describe(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x", {2, 0, 13, 0}),
      Describe(L"ZelvinInc.Grellow", L"otherpublishr", {3, 0, 0, 0}),
  };
  ScopedMachine machine(std::move(m));
  // The family name is matched without regard to case. The results keep userPackages order, and a
  // different publisher id does not match. A bare name with no publisher part matches nothing.
  const auto found = PackageManager().FindPackagesForUser(L"", L"ZELVININC.GRELLOW_q8fw2lmk7rd3x");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->Id()->Name(), L"zelvininc.grellow");
  EXPECT_EQ(found[1]->Id()->Version(), (PackageVersion{2, 0, 13, 0}));
  EXPECT_TRUE(PackageManager().FindPackagesForUser(L"", L"ZelvinInc.Grellow").empty());
}

TEST(PackageManager, ADescribedFailureThrowsItsHresult) {
  Machine m;
  // The HRESULT is thrown unchanged, not passed through HRESULT_FROM_WIN32.
  m.packageManagerFailure = E_ACCESSDENIED;
  ScopedMachine machine(std::move(m));
  try {
    PackageManager().FindPackagesForUser(L"", L"A_b");
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_ACCESSDENIED);
  }
}
