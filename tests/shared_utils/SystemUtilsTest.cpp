/*
 * Tests the system probes: the OS build number, media feature pack detection, and the web view
 * runtime version taken from the runtime or from the registry. Each case copies DefaultMachine,
 * adjusts it and installs it with ScopedMachine for that iteration only. Registry cases clear the
 * default registry first, so only the keys a case adds exist. The build-number failure test also
 * uses DiagnosticsCapture to check that each failure is logged once, and that each of the three
 * throw sites logs from its own source line.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "shared_utils/SystemUtils.h"

using namespace pal;
using SharedUtils::GetOsBuildNumber;
using SharedUtils::GetWebView2Version;
using SharedUtils::GetWebView2VersionFromRegistry;
using SharedUtils::IsMediaFeaturePackInstalled;

namespace {

constexpr wchar_t kWebView2Key[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// kWebView2Key + 9 skips the leading "SOFTWARE\\" (9 characters), so the machine key is the same
// path under WOW6432Node, the 32-bit registry view.
const std::wstring kMachineWebView2 = std::wstring(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\") + (kWebView2Key + 9);
const std::wstring kUserWebView2 = std::wstring(L"HKEY_CURRENT_USER\\") + kWebView2Key;
const std::wstring kMediaFeaturePack =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup\\WindowsFeatures\\WindowsMediaVersion";

// A REG_SZ value holding text, with the remaining fields empty or zero.
RegistryValueData Text(std::wstring text) { return {REG_SZ, std::move(text), {}, 0, {}}; }

}  // namespace

TEST(GetOsBuildNumber, AnswersTheLow16BitsOfTheBuild) {
  // 0x1ABCD keeps only its low 16 bits, 0xABCD, while 65535 is the largest build that passes
  // through unchanged.
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {{22621, 22621}, {65535, 65535}, {0x1ABCD, 0xABCD}};
  for (const auto& [build, expected] : cases) {
    Machine m = DefaultMachine();
    m.os = {10, 0, build, L"x64"};
    ScopedMachine machine(m);
    EXPECT_EQ(GetOsBuildNumber(), expected) << build;
  }
}

// The site field groups the cases by which throw site fires. Each site must log from a single
// line, and the three sites from three different lines, so a failure can be traced to its cause.
TEST(GetOsBuildNumber, ThrowsUnexpectedFromThreeDistinctSites) {
  struct Case {
    const char* name;
    std::uint32_t major;
    bool ntdll = true;
    bool exported = true;
    std::int32_t status = 0;
    int site;  // which throw site must fire
  } cases[] = {
      {"failing status", 10, true, true, static_cast<std::int32_t>(0xC0000001u), 0},
      {"major 0", 0, true, true, 0, 1},
      {"major above 65535", 65536, true, true, 0, 1},
      {"no ntdll: the structure stays zeroed", 10, false, true, 0, 1},
      {"no export: the structure stays zeroed", 10, true, false, 0, 1},
      {"Windows 8.1 (6.3)", 6, true, true, 0, 2},
      {"major 9", 9, true, true, 0, 2},
  };
  // For each site, the source lines its logged failures reported.
  std::map<int, std::set<std::uint32_t>> linesBySite;
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    // Minor 3 and build 9600 stay fixed; only the major version and the loader, export and status
    // settings vary by case.
    m.os = {c.major, 3, 9600, L"x64"};
    m.ntdllLoaded = c.ntdll;
    m.rtlGetVersionExported = c.exported;
    m.rtlGetVersionStatus = c.status;
    ScopedMachine machine(m);
    DiagnosticsCapture capture;
    try {
      GetOsBuildNumber();
      ADD_FAILURE() << c.name << ": no throw";
    } catch (const HResultError& e) {
      EXPECT_EQ(e.code(), E_UNEXPECTED) << c.name;
    }
    const auto failures = capture.Failures();
    // Exactly one failure is logged per throw, so a site cannot log and then also fall through to
    // another site.
    ASSERT_EQ(failures.size(), 1u) << c.name;
    EXPECT_EQ(failures[0].hr, E_UNEXPECTED);
    EXPECT_NE(failures[0].file.find("SystemUtils.cpp"), std::string::npos);
    linesBySite[c.site].insert(failures[0].line);
  }
  // All three sites must have fired across the cases.
  ASSERT_EQ(linesBySite.size(), 3u);
  std::set<std::uint32_t> all;
  for (const auto& [site, lines] : linesBySite) {
    EXPECT_EQ(lines.size(), 1u) << "site " << site << " reported from more than one line";
    all.insert(lines.begin(), lines.end());
  }
  // Three distinct lines in all means no two sites share a line.
  EXPECT_EQ(all.size(), 3u);
}

// Either the registry marker alone or mfplat.dll in the system directory gives true, and the file
// name is matched without regard to case. The query of the system directory can fail: it can
// answer empty, be 300 characters long, or be "C:\\" plus 250 characters with no room left to
// append the file name. Each of these gives false even when the file is listed.
TEST(IsMediaFeaturePackInstalled, TheRegistryMarkerOrMfplatInTheSystemDirectory) {
  struct Case {
    const char* name;
    bool marker;
    std::wstring systemDirectory;
    std::vector<std::wstring> files;
    bool expected;
  } cases[] = {
      {"marker without mfplat", true, L"C:\\Windows\\system32", {}, true},
      {"mfplat without marker", false, L"C:\\Windows\\system32", {L"MFPlat.DLL"}, true},
      {"neither", false, L"C:\\Windows\\system32", {L"ntdll.dll"}, false},
      {"system directory query fails", false, L"", {L"mfplat.dll"}, false},
      {"system directory too long for the buffer", false, std::wstring(300, L'x'), {L"mfplat.dll"}, false},
      {"no room to append the file name", false, L"C:\\" + std::wstring(250, L'x'), {L"mfplat.dll"}, false},
  };
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    // Cleared so that only the marker a case adds can be found.
    m.registry.clear();
    // Any type will do; the data is never read.
    if (c.marker) m.registry[kMediaFeaturePack] = {{L"Version", RegistryValueData{REG_DWORD, L"", {}, 1, {}}}};
    m.systemDirectory = c.systemDirectory;
    m.systemDirectoryFiles = c.files;
    ScopedMachine machine(m);
    EXPECT_EQ(IsMediaFeaturePackInstalled(), c.expected) << c.name;
  }
}

TEST(GetWebView2VersionFromRegistry, MachineFirstThenUserAndZeroVersionMeansNone) {
  const std::wstring longest(49, L'9');
  struct Case {
    const char* name;
    std::optional<RegistryValueData> machineValue;
    std::optional<RegistryValueData> userValue;
    std::wstring expected;
  } cases[] = {
      {"machine version", Text(L"120.0.2210.91"), Text(L"999.0.0.0"), L"120.0.2210.91"},
      {"machine zero, user version", Text(L"0.0.0.0"), Text(L"121.0.1.2"), L"121.0.1.2"},
      {"zero in both", Text(L"0.0.0.0"), Text(L"0.0.0.0"), L""},
      {"missing in both", std::nullopt, std::nullopt, L""},
      {"machine zero, user missing", Text(L"0.0.0.0"), std::nullopt, L""},
      {"machine empty, user missing", Text(L""), std::nullopt, L""},
      {"machine missing, user version", std::nullopt, Text(L"118.0.0.0"), L"118.0.0.0"},
      {"49 characters fit", Text(longest), std::nullopt, longest},
      {"50 characters fail the read", Text(longest + L"9"), Text(L"1.2.3.4"), L"1.2.3.4"},
      {"not a string", RegistryValueData{REG_DWORD, L"", {}, 5, {}}, Text(L"1.2.3.4"), L"1.2.3.4"},
      {"the text up to its terminator", Text(std::wstring(L"1.2\0junk", 8)), std::nullopt, L"1.2"},
  };
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    m.registry.clear();
    // "pv" is the value name read under each key.
    if (c.machineValue) m.registry[kMachineWebView2] = {{L"pv", *c.machineValue}};
    if (c.userValue) m.registry[kUserWebView2] = {{L"pv", *c.userValue}};
    ScopedMachine machine(m);
    EXPECT_EQ(GetWebView2VersionFromRegistry(), c.expected) << c.name;
  }
}

TEST(GetWebView2VersionFromRegistry, OnlyThe32BitViewOfTheMachineCounts) {
  Machine m = DefaultMachine();
  m.registry.clear();
  // The 64-bit path of the machine key holds a valid version, yet the answer is empty, so that
  // path is never read.
  m.registry[std::wstring(L"HKEY_LOCAL_MACHINE\\") + kWebView2Key] = {{L"pv", Text(L"120.0.0.0")}};
  ScopedMachine machine(m);
  EXPECT_EQ(GetWebView2VersionFromRegistry(), L"");
}

// A runtime answer without a failure is final, even when it is empty. Only a failure HRESULT, such
// as class not registered or file not found, falls back to the machine registry value set below.
TEST(GetWebView2Version, TheRuntimesAnswerWinsAndOnlyItsFailureFallsBackToTheRegistry) {
  struct Case {
    const char* name;
    std::wstring runtime;
    std::optional<HRESULT> failure;
    std::wstring expected;
  } cases[] = {
      {"runtime answers", L"130.0.1.1", std::nullopt, L"130.0.1.1"},
      {"runtime answers empty: no registry look-up", L"", std::nullopt, L""},
      {"class not registered", L"", REGDB_E_CLASSNOTREG, L"120.0.2210.91"},
      {"no runtime found", L"", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"120.0.2210.91"},
  };
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    m.registry.clear();
    m.registry[kMachineWebView2] = {{L"pv", Text(L"120.0.2210.91")}};
    m.webView2Version = c.runtime;
    m.webView2Failure = c.failure;
    ScopedMachine machine(m);
    EXPECT_EQ(GetWebView2Version(), c.expected) << c.name;
  }
}

// Runs under the machine already in force, with no ScopedMachine, and expects build 22631 and
// every probe to find its target.
TEST(SystemUtils, TheDefaultMachinePassesEveryProbe) {
  EXPECT_EQ(GetOsBuildNumber(), 22631);
  EXPECT_TRUE(IsMediaFeaturePackInstalled());
  EXPECT_FALSE(GetWebView2Version().empty());
  EXPECT_FALSE(GetWebView2VersionFromRegistry().empty());
}
