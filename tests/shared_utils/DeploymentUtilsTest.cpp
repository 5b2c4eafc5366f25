/*
 * Tests the deployment utilities: GetAppName and GetAppDisplayName, which compute a name once per
 * process from the string table, the module file name or the package resources, and
 * FindPackageForCurrentUser with its version formatting. Each name test runs inside
 * InFreshProcess, so the computed-once value starts unset, and installs a simulated machine with
 * ScopedMachine. A second machine installed afterwards shows the value is not computed again. The
 * package lookups follow whichever machine is installed, as the two machines in their first test
 * show.
 */
#include <gtest/gtest.h>

#include <string>

#include "UnpackagedMachine.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "shared_utils/DeploymentUtils.h"
#include "support/FreshProcess.h"
#include "support/TempDir.h"

using SharedUtils::FindPackageForCurrentUser;
using SharedUtils::FormatPackageVersion;
using SharedUtils::GetAppDisplayName;
using SharedUtils::GetAppName;
using SharedUtils::GetPackageVersionString;
using testing_support::InFreshProcess;
using testing_support::TempDir;
using unpackaged_machine::Unpackaged;

namespace {

// Builds a package with just the fields these tests compare; displayName defaults to empty.
pal::PackageDescription MakePackage(std::wstring name, std::wstring publisher, pal::PackageVersion version,
                                    std::wstring displayName = L"") {
  pal::PackageDescription p;
  p.name = std::move(name);
  p.publisherId = std::move(publisher);
  p.version = version;
  p.displayName = std::move(displayName);
  return p;
}

}  // namespace

TEST(GetAppName, TakesStringResource102CutAt255CharactersOnce) {
  struct Case {
    std::wstring resource, expected;
  };
  // A text of 300 characters is cut to 255; shorter texts pass unchanged.
  const Case cases[] = {
      {std::wstring(300, L'n'), std::wstring(255, L'n')},
      {L"Korvo Dev", L"Korvo Dev"},
      {L"K", L"K"},  // one loaded character is a name
  };
  for (const auto& c : cases) {
    InFreshProcess([&] {
      pal::Machine m = Unpackaged();
      m.stringTable[102] = c.resource;
      pal::ScopedMachine machine(std::move(m));
      const std::wstring name = GetAppName();
      EXPECT_EQ(name, c.expected);
      // The cut leaves no embedded NUL character in the result.
      EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
      // Computed once: a later change of the string table is not seen.
      pal::Machine changed = Unpackaged();
      changed.stringTable[102] = L"Changed later";
      pal::ScopedMachine later(std::move(changed));
      EXPECT_EQ(GetAppName(), c.expected);
    });
  }
}

TEST(GetAppName, WithoutResource102TakesTheModulesBaseNameWithoutExtension) {
  struct Case {
    std::wstring moduleFileName, expected;
  };
  // Without string 102 the name is the module path's file name with its last extension removed:
  // Korvo.Beta.exe becomes Korvo.Beta, and a name without an extension is kept even when its
  // folder has a dot.
  const Case cases[] = {
      {L"C:\\Program Files\\WindowsApps\\Korvo\\Korvo.exe", L"Korvo"},
      {L"C:\\Apps\\Korvo.Beta.exe", L"Korvo.Beta"},
      {L"C:\\Apps.d\\korvo", L"korvo"},
      {L"C:\\" + std::wstring(400, L'x') + L".exe", std::wstring(256, L'x')},  // the path query cuts at 259
  };
  // In the long case "C:\" takes 3 of the 259 characters, which leaves 256 x's and no extension.
  for (const auto& c : cases) {
    InFreshProcess([&] {
      pal::Machine m = Unpackaged();
      // Clearing the string table removes resource 102, so the module name is used.
      m.stringTable.clear();
      m.moduleFileName = c.moduleFileName;
      pal::ScopedMachine machine(std::move(m));
      EXPECT_EQ(GetAppName(), c.expected);
    });
  }
}

TEST(GetAppDisplayName, PackagedTakesTheAppDisplayNameResource) {
  TempDir dir;
  InFreshProcess([&] {
    pal::Machine m = pal::DefaultMachine();
    // A packaged machine reads AppDisplayName from the main map of the resource file.
    m.resourcesFile = dir.Write(
        "r.json", R"j({"mainMap": "M", "maps": {"M": {"Resources": {"AppDisplayName": "Korvo (Preview)"}}}})j");
    pal::ScopedMachine machine(std::move(m));
    EXPECT_EQ(GetAppDisplayName(), L"Korvo (Preview)");
    // Computed once: resources that name the application otherwise later are not seen.
    pal::Machine later = pal::DefaultMachine();
    later.resourcesFile =
        dir.Write("later.json", R"j({"mainMap": "M", "maps": {"M": {"Resources": {"AppDisplayName": "Renamed"}}}})j");
    pal::ScopedMachine changed(std::move(later));
    EXPECT_EQ(GetAppDisplayName(), L"Korvo (Preview)");
  });
}

TEST(GetAppDisplayName, PackagedWithoutTheResourceTakesThePackagesDisplayNameUpToNul) {
  TempDir dir;
  InFreshProcess([&] {
    pal::Machine m = pal::DefaultMachine();
    // The display name holds a NUL after its 11th character; only the text before it is used.
    m.currentPackage->displayName = std::wstring(L"Korvo Store\0junk", 16);
    m.resourcesFile = dir.Write("r.json", R"({"mainMap": "M", "maps": {"M": {"Resources": {"Other": "x"}}}})");
    pal::ScopedMachine machine(std::move(m));
    pal::DiagnosticsCapture capture;
    EXPECT_EQ(GetAppDisplayName(), L"Korvo Store");
    // The missed resource lookup is reported once as debug output.
    EXPECT_EQ(capture.DebugOutput(), std::vector<std::wstring>{L"Cannot find resource with key: AppDisplayName"});
  });
}

TEST(GetAppDisplayName, UnpackagedTakesTheAppName) {
  InFreshProcess([] {
    pal::Machine m = Unpackaged();
    // Unpackaged, the display name is the app name taken from resource 102.
    m.stringTable[102] = L"Korvo Sideloaded";
    pal::ScopedMachine machine(std::move(m));
    EXPECT_EQ(GetAppDisplayName(), L"Korvo Sideloaded");
    EXPECT_EQ(GetAppName(), L"Korvo Sideloaded");
  });
}

TEST(GetAppDisplayName, AFailedLookupLeavesTheNameUnsetAndTheNextCallRetries) {
  InFreshProcess([] {
    {
      pal::Machine broken = pal::DefaultMachine();
      // The resource manager's error escapes as HResultError with the same code and leaves no
      // value stored.
      broken.resourceManagerFailure = pal::RPC_E_DISCONNECTED;
      pal::ScopedMachine machine(std::move(broken));
      try {
        GetAppDisplayName();
        ADD_FAILURE() << "no error";
      } catch (const pal::HResultError& e) {
        EXPECT_EQ(e.code(), pal::RPC_E_DISCONNECTED);
      }
    }
    // Once the broken machine's scope has ended, the retry succeeds and its answer is kept.
    EXPECT_EQ(GetAppDisplayName(), L"Korvo");
    // Computed once: a later machine changes nothing.
    pal::Machine other = pal::DefaultMachine();
    other.currentPackage->displayName = L"Other";
    other.stringTable[102] = L"Other";
    pal::ScopedMachine machine(std::move(other));
    EXPECT_EQ(GetAppDisplayName(), L"Korvo");
  });
}

TEST(FindPackageForCurrentUser, TheIdentityNameMustMatchExactly) {
  pal::Machine m = pal::DefaultMachine();
  m.userPackages = {
      MakePackage(L"zelvininc.grellow", L"q8fw2lmk7rd3x", {9, 0, 0, 0}),
      MakePackage(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x", {2, 0, 13, 0}),
      MakePackage(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x", {3, 0, 0, 0}),
  };
  pal::ScopedMachine machine(m);
  const auto found = FindPackageForCurrentUser(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Id()->Version(), (pal::PackageVersion{2, 0, 13, 0}));  // the first exact match
  EXPECT_EQ(GetPackageVersionString(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x"), L"2.0.13.0");
  // A different publisher finds nothing, which gives an empty version string.
  EXPECT_EQ(GetPackageVersionString(L"ZelvinInc.Grellow", L"otherpublishr"), L"");

  m.userPackages = {MakePackage(L"zelvininc.grellow", L"q8fw2lmk7rd3x", {9, 0, 0, 0})};
  pal::ScopedMachine caseOnly(m);
  // Only a name that differs in case is left, so nothing is found.
  EXPECT_EQ(FindPackageForCurrentUser(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x"), nullptr);
  EXPECT_EQ(GetPackageVersionString(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x"), L"");
}

TEST(FindPackageForCurrentUser, AFailingPackageManagerThrows) {
  pal::Machine m = pal::DefaultMachine();
  // The package manager's error surfaces as HResultError carrying the same code.
  m.packageManagerFailure = pal::E_ACCESSDENIED;
  pal::ScopedMachine machine(std::move(m));
  try {
    GetPackageVersionString(L"ZelvinInc.Grellow", L"q8fw2lmk7rd3x");
    FAIL();
  } catch (const pal::HResultError& e) {
    EXPECT_EQ(e.code(), pal::E_ACCESSDENIED);
  }
}

TEST(FormatPackageVersion, FourUnsignedPartsWithoutPaddingOrGrouping) {
  EXPECT_EQ(FormatPackageVersion({2, 0, 13, 0}), L"2.0.13.0");
  EXPECT_EQ(FormatPackageVersion({0, 0, 0, 0}), L"0.0.0.0");
  // Each part is printed in decimal without separators, even at 65535.
  EXPECT_EQ(FormatPackageVersion({65535, 1000, 7, 65535}), L"65535.1000.7.65535");
}
