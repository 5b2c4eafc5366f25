// The machine profile's sections for what the program probes (WebView2, the media feature pack, the older
// product and the like): the default machine, every section read, and each mistake naming its place.
#include <gtest/gtest.h>

#include "platform/profile/MachineProfile.h"

using namespace pal;

namespace {

// Parses text as a profile named test.json, with an empty third argument.
Machine Parse(const std::string& text) { return ParseMachineProfile(text, "test.json", {}); }

// Turns a refusal into its message, or gives "(no error)" so an accepted profile shows as a failed
// search rather than a crash. Exceptions of other types still propagate.
std::string ErrorOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const ProfileError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

// The default machine has a WebView2 version and no WebView2 failure. It lists mfplat.dll among
// the system-directory files, has no installer products and has no ZelvinInc.Grellow package.
TEST(MachineProbesProfile, TheDefaultMachineHasWebView2AndTheMediaFeaturePackAndNoOlderProduct) {
  const Machine m = DefaultMachine();
  EXPECT_FALSE(m.webView2Version.empty());
  EXPECT_FALSE(m.webView2Failure);
  EXPECT_NE(std::find(m.systemDirectoryFiles.begin(), m.systemDirectoryFiles.end(), L"mfplat.dll"),
            m.systemDirectoryFiles.end());
  EXPECT_TRUE(m.installerProducts.empty());
  for (const auto& p : m.userPackages) EXPECT_NE(p.name, L"ZelvinInc.Grellow");
}

// Every section is read from one profile. Registry key paths are looked up by their lowercase
// spelling and value names without regard to case, so "pv" is found as "PV". A REG_QWORD keeps the
// full unsigned 64-bit maximum.
TEST(MachineProbesProfile, ReadsEverySection) {
  const Machine m = Parse(R"({
    "registry": { "HKEY_CURRENT_USER\\SOFTWARE\\X": { "pv": { "type": "REG_SZ", "value": "1.2" },
                                                     "n": { "type": "REG_QWORD", "value": 18446744073709551615 } } },
    "systemDirectory": "",
    "systemDirectoryFiles": [],
    "versionQuery": { "exported": false, "status": "0xC0000001" },
    "webView2": { "failure": "0x80070002" },
    "installerProducts": [ { "productCode": "{11111111-2222-3333-4444-555555555555}",
                             "upgradeCode": "{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}",
                             "properties": { "VersionString": "12.13" } } ],
    "windows": { "others": [ { "handle": 10, "thread": 5000000, "minimized": true } ], "foreground": 10 }
  })");
  ASSERT_EQ(m.registry.size(), 1u);
  const auto& key = m.registry.at(L"hkey_current_user\\software\\x");
  EXPECT_EQ(key.at(L"PV").text, L"1.2");
  EXPECT_EQ(key.at(L"n").number, 18446744073709551615ull);
  EXPECT_TRUE(m.systemDirectory.empty());
  // A versionQuery section with exported false still leaves ntdllLoaded true. Its status string is
  // kept bit for bit as a 32-bit code.
  EXPECT_FALSE(m.rtlGetVersionExported);
  EXPECT_TRUE(m.ntdllLoaded);
  EXPECT_EQ(static_cast<std::uint32_t>(m.rtlGetVersionStatus), 0xC0000001u);
  // The failure text "0x80070002" equals HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
  EXPECT_EQ(m.webView2Failure, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(m.installerProducts.size(), 1u);
  EXPECT_EQ(m.installerProducts[0].properties.at(L"VersionString"), L"12.13");
  ASSERT_EQ(m.otherWindows.size(), 1u);
  EXPECT_TRUE(m.otherWindows[0].minimized);
  // The foreground handle 10 matches the one window listed under others.
  EXPECT_EQ(m.foregroundWindow, 10u);
}

// Each refusal is a single line that starts with "machine profile test.json: " and names the path
// of its mistake. A key path must spell out its root, so HKLM is refused. Only some value types
// are accepted. webView2 takes a version or a failure, not both, and its failure may not be 0.
// Product codes need the braced GUID form. The foreground handle must be one of the listed
// windows.
TEST(MachineProbesProfile, MistakesStopWithOneLineNamingThePlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"registry": {"HKLM\\SOFTWARE": {}}})", "at /registry/HKLM\\SOFTWARE: expected a key path"},
      {R"({"registry": {"HKEY_CURRENT_USER\\X": {"v": {"type": "REG_EXPAND_SZ", "value": ""}}}})",
       "at /registry/HKEY_CURRENT_USER\\X/v/type: expected one of REG_SZ"},
      {R"({"webView2": {"version": "1", "failure": "0x80004005"}})", "at /webView2: expected an object with either"},
      {R"({"webView2": {"failure": 0}})", "at /webView2/failure: expected a failure result code"},
      {R"({"installerProducts": [{"productCode": "{1}", "upgradeCode": "{2}"}]})",
       "at /installerProducts/0/productCode: expected a braced GUID"},
      {R"({"windows": {"others": [{"handle": 5, "thread": 42}]}})",
       "at /windows/others/0/thread: expected a thread id"},
      {R"({"windows": {"others": [], "foreground": 7}})", "at /windows/foreground: expected the handle of a window"},
      {R"({"versionQuery": {"status": "12"}})", "at /versionQuery/status: expected a result code"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string error = ErrorOf(text);
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(error.starts_with("machine profile test.json: ")) << error;
  }
}
