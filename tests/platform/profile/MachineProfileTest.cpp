// The machine profile: every mistake stops with one line that names its place, files that cannot be read
// or are too large are refused, a profile overlays the default machine, and the sections of what the
// program probes (WebView2, the media feature pack, the older product and the like) are read.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>

#include "ProfileRefusal.h"
#include "platform/profile/MachineProfile.h"
#include "platform/runtime/JsonInput.h"
#include "support/HangBound.h"
#include "support/TempDir.h"

using namespace pal;

namespace {

// One malformed profile text and the refusal expected for it; for syntax errors the expected text
// stops before the parser's own words, so it is compared as a prefix.
struct BadProfile {
  std::string text;
  std::string line;  // the whole error line
};

// Syntax errors are placed by line and column, counted from 1; in {"os": {"build": 1,}} column 20
// is the closing brace after the trailing comma. Shape errors are placed by a path from the root.
// 4294967296 is one past the unsigned 32-bit maximum. 18446744073709551616 overflows 64 bits and
// is shown as a double. In the nesting case the 100 brackets start at column 15 after the outer
// object, so the one at column 114 is the 101st level.
const BadProfile kBadProfiles[] = {
    {"", "machine profile p.json: at line 1, column 1: expected well-formed JSON"},
    {"{\"os\": {\"build\": 1,}}", "machine profile p.json: at line 1, column 20: expected well-formed JSON"},
    {"[]", "machine profile p.json: at /: expected an object, found array []"},
    {R"({"os": {"build": -1}})",
     "machine profile p.json: at /os/build: expected an unsigned 32-bit number, found number -1"},
    {R"({"os": {"build": 4294967296}})",
     "machine profile p.json: at /os/build: expected an unsigned 32-bit number, found number 4294967296"},
    {R"({"os": {"biuld": 1}})",
     "machine profile p.json: at /os/biuld: unknown member; expected one of: major, minor, build, nativeMachine"},
    {R"({"pakage": null})",
     "machine profile p.json: at /pakage: unknown member; expected one of: description, os, package, "
     "packageFullNameQueryResult, userPackages, stringTable, moduleFileName, resourcesFile"},
    {R"({"package": {"name": "A", "version": "1.0.0.0"}})",
     "machine profile p.json: at /package: expected a member \"publisherId\", found object "
     "{\"name\":\"A\",\"version\":\"1.0.0.0\"}"},
    {R"({"package": {"name": "A", "publisherId": "p", "version": "1.2.3"}})",
     "machine profile p.json: at /package/version: expected a version text \"Major.Minor.Build.Revision\" of numbers "
     "up to 65535, found string \"1.2.3\""},
    {R"({"package": {"name": "A", "publisherId": "p", "version": "1.0.0.65536"}})",
     "machine profile p.json: at /package/version: expected a version text \"Major.Minor.Build.Revision\" of numbers "
     "up to 65535, found string \"1.0.0.65536\""},
    {R"({"userPackages": {}})", "machine profile p.json: at /userPackages: expected an array, found object {}"},
    {R"({"userPackages": [{"name": 7, "publisherId": "p", "version": "1.0.0.0"}]})",
     "machine profile p.json: at /userPackages/0/name: expected a string, found number 7"},
    {R"({"stringTable": {"x": "a"}})",
     "machine profile p.json: at /stringTable/x: expected a string id from 0 to 65535 as key"},
    {R"({"stringTable": {"65536": "a"}})",
     "machine profile p.json: at /stringTable/65536: expected a string id from 0 to 65535 as key"},
    {R"({"stringTable": {"102": 5}})",
     "machine profile p.json: at /stringTable/102: expected a string, found number 5"},
    {R"({"packageFullNameQueryResult": "122"})",
     "machine profile p.json: at /packageFullNameQueryResult: expected an unsigned 32-bit number, found string "
     "\"122\""},
    {R"({"resourcesFile": false})",
     "machine profile p.json: at /resourcesFile: expected a string, found boolean false"},
    // Numbers out of range: refused with the line, never wrapped or left to abort the program.
    {R"({"os": {"major": 1e400}})",
     "machine profile p.json: at line 1, column 18: expected a number of finite size, found 1e400"},
    {R"({"os": {"build": 18446744073709551616}})",
     "machine profile p.json: at /os/build: expected an unsigned 32-bit number, found number 1.8446744073709552e+19"},
    {R"({"com": {"initialize": 18446744073709551615}})",
     "machine profile p.json: at /com/initialize: expected a result code (\"0x8007007E\" or a 32-bit number), found "
     "number "
     "18446744073709551615"},
    {R"({"versionQuery": {"status": -4294967295}})",
     "machine profile p.json: at /versionQuery/status: expected a result code (a 32-bit number or hex text such as "
     "\"0x80070002\"), found number -4294967295"},
    {R"({"registry": {"HKEY_CURRENT_USER\\K": {"v": {"type": "REG_QWORD", "value": -1}}}})",
     "machine profile p.json: at /registry/HKEY_CURRENT_USER\\K/v/value: expected an unsigned 64-bit number, found "
     "number -1"},
    {R"({"os": {"build": 1, "build": 2}})",
     "machine profile p.json: at /os/build: expected a member name used once in its object, found \"build\" a second "
     "time"},
    {"{\"framework\": " + std::string(100, '[') + std::string(100, ']') + "}",
     "machine profile p.json: at line 1, column 114: expected objects and arrays nested at most 100 deep"},
    // What the line quotes of the file is escaped.
    {"{\"o\\u0007s\": 1}", "machine profile p.json: at /o\\u0007s: unknown member;"},
};

}  // namespace

// The trace quotes at most 80 characters, because the nesting case's text runs past 200.
TEST(MachineProfile, EveryMistakeStopsWithOneLineNamingFilePlaceAndExpectation) {
  for (const auto& c : kBadProfiles) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const std::string line = profile_refusal::ParseError(c.text, "p.json", "/profiles");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Parse errors append the parser's own words after the expectation.
    EXPECT_EQ(line.substr(0, c.line.size()), c.line);
  }
}

// Each text is malformed in a different way: a lone UTF-8 lead byte, a trailing comma, and a raw
// control character inside a string.
TEST(MachineProfile, AMalformedFileIsPlacedOnceAndItsBytesAreNeverCopiedRaw) {
  for (const std::string text : {"{\"os\": \"\xC3\"}", "{\"os\": {\"build\": 1,}}", "{\"os\": \"\x01\"}"}) {
    const std::string line = profile_refusal::ParseError(text, "p.json", "/profiles");
    EXPECT_NE(line, "(no error)") << text;
    // find and rfind agree only when "column" occurs at most once, so the place is not given
    // twice.
    EXPECT_EQ(line.find("column"), line.rfind("column")) << line;
    // Every character must be printable ASCII, from 0x20 to 0x7E, so no byte of the bad input
    // reaches the line unescaped.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) << line;
  }
}

// The reason is the system's text for the error, so a missing path and a directory are told apart.
TEST(MachineProfile, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
  testing_support::TempDir dir;
  // A directory given a .json name, so that its kind, not its name, is what causes the refusal.
  std::filesystem::create_directories(dir.Path() / "folder.json");
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/korvo/machine.json", "No such file or directory"},
      {(dir.Path() / "folder.json").string(), "Is a directory"},
  };
  for (const auto& [file, reason] : cases) {
    EXPECT_EQ(profile_refusal::LoadError(file), "machine profile " + file + ": cannot be read: " + reason);
  }
}

// Opening a FIFO for reading blocks until a writer opens it, so the load runs on its own thread
// and the wait is bounded by kHangBound.
TEST(MachineProfile, AFifoThatNobodyWritesIsRefusedAtOnceNotWaitedOn) {
  testing_support::TempDir dir;
  const auto fifo = dir.Path() / "machine.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto load = std::async(std::launch::async, [&] { return profile_refusal::LoadError(fifo); });
  if (load.wait_for(testing_support::kHangBound) != std::future_status::ready) {
    // Let the blocked reader go, so that the failure is reported rather than the run hanging.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    FAIL() << "the load waited for a writer";
  }
  // Only the file's name is checked, because the test fixes no reason text for a FIFO.
  EXPECT_THAT(load.get(), ::testing::StartsWith("machine profile " + fifo.string() + ":"));
}

// The file is all spaces, which would be refused as malformed JSON if it were parsed, so the exact
// size text shows that the size refusal came first.
TEST(MachineProfile, AFileTooLargeForAnyMachineIsRefusedBeforeItIsRead) {
  testing_support::TempDir dir;
  const auto file = dir.Write("huge.json", std::string(kMaxJsonFileBytes + 1, ' '));
  EXPECT_EQ(profile_refusal::LoadError(file), "machine profile " + file.string() +
                                                  ": cannot be read: expected a JSON file of at most " +
                                                  std::to_string(kMaxJsonFileBytes) + " bytes");
}

// The profile writes only os.build, package and resourcesFile, so everything else must come from
// the default machine; "package": null clears the current package, and the relative resources path
// is resolved against the profile's own folder.
TEST(MachineProfile, AProfileOverlaysTheDefaultAndResolvesTheResourceFileBesideIt) {
  testing_support::TempDir dir;
  const auto file = dir.Write("m.json", R"({"os": {"build": 19045}, "package": null, "resourcesFile": "res/r.json"})");
  const Machine m = LoadMachineProfile(file);
  EXPECT_EQ(m.os.build, 19045u);
  EXPECT_EQ(m.os.nativeMachine, L"x64");  // untouched default
  EXPECT_FALSE(m.currentPackage.has_value());
  // The profile gives no string table, so string 102 comes from the default one.
  EXPECT_EQ(m.stringTable.at(102), L"Korvo");
  EXPECT_EQ(m.resourcesFile, dir.Path() / "res" / "r.json");
}

namespace {

// Parses under the name test.json with an empty root path.
Machine Parse(const std::string& text) { return ParseMachineProfile(text, "test.json", {}); }

// Takes the default root of profile_refusal::ParseError.
std::string ErrorOf(const std::string& text) { return profile_refusal::ParseError(text, "test.json"); }

}  // namespace

// The default machine answers the probes as if everything were present: a WebView2 version with no
// failure, mfplat.dll in the system directory as the sign of the media feature pack, no installer
// products, and no user package of the older product.
TEST(MachineProbesProfile, TheDefaultMachineHasWebView2AndTheMediaFeaturePackAndNoOlderProduct) {
  const Machine m = DefaultMachine();
  EXPECT_FALSE(m.webView2Version.empty());
  EXPECT_FALSE(m.webView2Failure);
  EXPECT_NE(std::find(m.systemDirectoryFiles.begin(), m.systemDirectoryFiles.end(), L"mfplat.dll"),
            m.systemDirectoryFiles.end());
  EXPECT_TRUE(m.installerProducts.empty());
  for (const auto& p : m.userPackages) EXPECT_NE(p.name, L"ZelvinInc.Grellow");
}

// The sections are given edge values: an empty systemDirectory, an empty file list, a REG_QWORD at
// the 64-bit maximum, a status in hex text, and a foreground handle that matches a listed window.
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
  // The key is found by its lower-case path, so key paths are stored folded to lower case.
  const auto& key = m.registry.at(L"hkey_current_user\\software\\x");
  // The value was written as "pv", so finding it as "PV" shows that value names match regardless
  // of case.
  EXPECT_EQ(key.at(L"PV").text, L"1.2");
  EXPECT_EQ(key.at(L"n").number, 18446744073709551615ull);
  EXPECT_TRUE(m.systemDirectory.empty());
  EXPECT_FALSE(m.rtlGetVersionExported);
  // ntdllLoaded stays true even though the profile marks the export as missing.
  EXPECT_TRUE(m.ntdllLoaded);
  // The status is compared as its 32-bit pattern, so hex text with the high bit set keeps every
  // bit.
  EXPECT_EQ(static_cast<std::uint32_t>(m.rtlGetVersionStatus), 0xC0000001u);
  // The hex text "0x80070002" is read as the HRESULT of ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(m.webView2Failure, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(m.installerProducts.size(), 1u);
  EXPECT_EQ(m.installerProducts[0].properties.at(L"VersionString"), L"12.13");
  ASSERT_EQ(m.otherWindows.size(), 1u);
  EXPECT_TRUE(m.otherWindows[0].minimized);
  EXPECT_EQ(m.foregroundWindow, 10u);
}

// Each expected fragment may appear anywhere in the line, but the line must start with the fixed
// prefix naming test.json: an abbreviated registry root, an unsupported value type, a WebView2
// with both version and failure, a zero failure, an unbraced GUID, a refused thread id, a
// foreground handle matching no window, and a decimal status written as text.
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
