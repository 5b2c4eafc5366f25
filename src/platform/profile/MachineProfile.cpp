/*
 * Turns a JSON machine profile into a Machine. Parse reads the text, wraps the root in a
 * ProfileReader and lets ReadProfile fill each section present into a Machine that starts as a
 * copy of a base, the built-in default unless one is given; sections left out keep the base's
 * values. Every read goes through ProfileReader, which carries the file name and the JSON pointer
 * of its node, so any mismatch throws a ProfileError saying where and what was expected.
 * LoadMachineForProcess picks the profile from KORVO_MACHINE, then loads resources, installs the
 * clock and finally the machine.
 */
#include "platform/profile/MachineProfile.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/profile/ResourceFile.h"
#include "platform/runtime/JsonInput.h"
#include "platform/runtime/JsonPointer.h"
#include "platform/runtime/Text.h"

namespace pal {

namespace embedded {
// The built-in profile text that DefaultMachine parses onto a blank Machine, giving the values
// that every later profile starts from.
extern const char* const kDefaultMachineJson;
}

// MachineProfileProcess.cpp: the sections "token", "com", "libraryLoadErrors" and "direct3d".
void ReadProcessAndDeviceSections(const ProfileReader& root, Machine& m);
// MachineProfileShell.cpp: the processor fields of "os"; the sections "namedObjects", "launcher", "jumpList".
void ReadOsProcessor(const ProfileReader& os, OsDescription& description);
void ReadShellSections(const ProfileReader& root, Machine& m);
// MachineProfileAccount.cpp: the sections "user" and "programData".
void ReadAccountSections(const ProfileReader& root, Machine& m);
// MachineProfileClock.cpp: the section "clock", and installing the clock it describes.
void ReadClockSection(const ProfileReader& root, Machine& m);
// Called only by LoadMachineForProcess, so parsing a profile alone installs no clock.
void InstallMachineClock(const Machine& m);

// Keeps only the node's address, so a reader and every reader derived from it must not outlive the
// document; file and pointer go into each error message.
ProfileReader::ProfileReader(const nlohmann::ordered_json& node, std::string file, std::string pointer)
    : node_(&node), file_(std::move(file)), pointer_(std::move(pointer)) {}

// Always throws; an empty pointer is the document root and is shown as "/", e.g. "machine profile
// F: at /os/major: expected an unsigned 32-bit number, found" followed by DescribeJson's account
// of the node.
void ProfileReader::Fail(std::string_view expected) const {
  throw ProfileError(fmt::format("machine profile {}: at {}: expected {}, found {}", file_,
                                 pointer_.empty() ? "/" : pointer_, expected, DescribeJson(*node_)));
}

void ProfileReader::ExpectObject() const {
  if (!node_->is_object()) Fail("an object");
}

void ProfileReader::ExpectArray() const {
  if (!node_->is_array()) Fail("an array");
}

// Throws rather than answering false when the node is not an object, so a misplaced scalar is
// reported where it stands.
bool ProfileReader::Has(std::string_view key) const {
  ExpectObject();
  return node_->contains(key);
}

// A missing member throws; the child's pointer extends this one by the key as JsonPointerToken
// renders it, e.g. /versionQuery/status.
ProfileReader ProfileReader::Child(std::string_view key) const {
  ExpectObject();
  auto it = node_->find(key);
  if (it == node_->end()) Fail(fmt::format("a member \"{}\"", key));
  return ProfileReader(*it, file_, pointer_ + "/" + JsonPointerToken(key));
}

// Visits members in document order, which ordered_json keeps; each child reader gets its own
// pointer.
void ProfileReader::ForEachMember(const std::function<void(const std::string&, const ProfileReader&)>& visit) const {
  ExpectObject();
  for (auto it = node_->begin(); it != node_->end(); ++it)
    visit(it.key(), ProfileReader(it.value(), file_, pointer_ + "/" + JsonPointerToken(it.key())));
}

// Callers loop below Node().size(); the pointer gains the decimal index, e.g. /userPackages/2.
ProfileReader ProfileReader::Element(std::size_t index) const {
  ExpectArray();
  return ProfileReader(node_->at(index), file_, fmt::format("{}/{}", pointer_, index));
}

// Rejects the first member in document order whose key is not listed, naming the whole list;
// listed keys are not required to be present.
void ProfileReader::OnlyKeys(std::initializer_list<std::string_view> known) const {
  ExpectObject();
  for (auto it = node_->begin(); it != node_->end(); ++it) {
    bool ok = false;
    for (auto k : known) ok = ok || k == it.key();
    if (!ok) {
      std::string list;
      for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      throw ProfileError(fmt::format("machine profile {}: at {}/{}: unknown member; expected one of: {}", file_,
                                     pointer_, JsonPointerToken(it.key()), list));
    }
  }
}

std::wstring ProfileReader::AsString() const {
  if (!node_->is_string()) Fail("a string");
  return FromUtf8(node_->get_ref<const std::string&>());
}

bool ProfileReader::AsBool() const {
  if (!node_->is_boolean()) Fail("true or false");
  return node_->get<bool>();
}

// When JsonInteger yields no value of the type the read fails; the two readers below work the same
// way.
std::uint32_t ProfileReader::AsUInt32() const {
  const auto v = JsonInteger<std::uint32_t>(*node_);
  if (!v) Fail("an unsigned 32-bit number");
  return *v;
}

std::uint16_t ProfileReader::AsUInt16() const {
  const auto v = JsonInteger<std::uint16_t>(*node_);
  if (!v) Fail("an unsigned 16-bit number");
  return *v;
}

std::int32_t ProfileReader::AsInt32() const {
  const auto v = JsonInteger<std::int32_t>(*node_);
  if (!v) Fail("a 32-bit integer");
  return *v;
}

// Accepts "0x" plus one to eight hex digits, an unsigned 32-bit number or a signed one, all
// reinterpreted as int32: "0x80070002", 2147942402 and -2147024894 give the same code. Anything
// else answers nothing instead of failing, so the caller chooses the message.
std::optional<std::int32_t> ProfileReader::TryResultCode() const {
  if (node_->is_string()) {
    const auto& text = node_->get_ref<const std::string&>();
    // A length of 3 to 10 means one to eight digits, so the value fits 32 bits and stoul cannot
    // throw.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') ||
        text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
      return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoul(text.substr(2), nullptr, 16)));
  }
  // Unsigned is tried first so that values from 2^31 to 2^32 - 1 fold into negative codes; only
  // then are negative numbers accepted.
  if (const auto u = JsonInteger<std::uint32_t>(*node_)) return static_cast<std::int32_t>(*u);
  return JsonInteger<std::int32_t>(*node_);
}

double ProfileReader::AsDouble() const {
  if (!node_->is_number()) Fail("a number");
  return node_->get<double>();
}

PackageVersion ProfileReader::AsPackageVersion() const {
  // Four dot-separated parts of one to six digits, each at most 65535: "10.0.19041.0" gives {10,
  // 0, 19041, 0}.
  const std::string expected = "a version text \"Major.Minor.Build.Revision\" of numbers up to 65535";
  if (!node_->is_string()) Fail(expected);
  const auto& text = node_->get_ref<const std::string&>();
  std::uint32_t parts[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    // Stopping at six digits keeps value below 10^6, so it cannot overflow; a seventh digit then
    // fails as a missing dot or as trailing text.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
      value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++pos, ++digits;
    }
    if (digits == 0 || value > 0xFFFF) Fail(expected);
    parts[i] = value;
    if (i < 3) {
      if (pos >= text.size() || text[pos] != '.') Fail(expected);
      ++pos;
    }
  }
  // Anything after the fourth part, even a dot, fails.
  if (pos != text.size()) Fail(expected);
  return {static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
          static_cast<std::uint16_t>(parts[2]), static_cast<std::uint16_t>(parts[3])};
}

// A present member of the wrong type fails; only an absent one takes the fallback, which is how
// sections keep the base machine's values.
std::wstring ProfileReader::String(std::string_view key, std::wstring fallback) const {
  return Has(key) ? Child(key).AsString() : std::move(fallback);
}

bool ProfileReader::Bool(std::string_view key, bool fallback) const {
  return Has(key) ? Child(key).AsBool() : fallback;
}

std::uint32_t ProfileReader::UInt32(std::string_view key, std::uint32_t fallback) const {
  return Has(key) ? Child(key).AsUInt32() : fallback;
}

namespace {

// name, publisherId and version are required; displayName defaults to empty and architecture to
// "x64".
PackageDescription ReadPackage(const ProfileReader& r) {
  r.OnlyKeys({"name", "publisherId", "version", "displayName", "architecture"});
  PackageDescription p;
  p.name = r.Child("name").AsString();
  p.publisherId = r.Child("publisherId").AsString();
  p.version = r.Child("version").AsPackageVersion();
  p.displayName = r.String("displayName", L"");
  p.architecture = r.String("architecture", L"x64");
  return p;
}

// Each field defaults to its current value, so a profile giving only build keeps the base's major
// and minor; the processor keys are allowed here but read by ReadOsProcessor.
void ReadOs(const ProfileReader& r, OsDescription& os) {
  r.OnlyKeys({"major", "minor", "build", "nativeMachine", "nativeMachineQueryError"});
  os.major = r.UInt32("major", os.major);
  os.minor = r.UInt32("minor", os.minor);
  os.build = r.UInt32("build", os.build);
  ReadOsProcessor(r, os);
}

// --- Platform probes: registry, system directory, OS version query, WebView2, installer, windows ---

std::int32_t ReadResultCode(const ProfileReader& r) {
  // Fails at this node's pointer when TryResultCode finds nothing.
  const auto code = r.TryResultCode();
  if (!code) r.Fail("a result code (a 32-bit number or hex text such as \"0x80070002\")");
  return *code;
}

// 38 characters: braces around 32 hex digits grouped 8-4-4-4-12, with dashes at 9, 14, 19 and 24
// counted from the opening brace; either letter case.
bool IsBracedGuid(std::wstring_view text) {
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const wchar_t c = text[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    if (dash ? c != L'-' : !hex) return false;
  }
  return true;
}

std::wstring ReadGuid(const ProfileReader& r) {
  // The text is kept as written, letter case included.
  std::wstring text = r.AsString();
  if (!IsBracedGuid(text)) r.Fail("a braced GUID such as \"{5B7E2C94-D31F-4A68-9E05-7C8A1F3B6D20}\"");
  return text;
}

std::vector<std::uint8_t> ReadHexBytes(const ProfileReader& r) {
  const char* expected = "hex text of whole bytes, such as \"0a1b\"";
  if (!r.Node().is_string()) r.Fail(expected);
  const auto& text = r.Node().get_ref<const std::string&>();
  // Even length and hex digits only; each pair becomes one byte, so "0a1b" gives {0x0a, 0x1b} and
  // "" an empty list.
  if (text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) r.Fail(expected);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The type name selects which field of v is filled; REG_BINARY and REG_NONE may leave out the
// value, giving no bytes, while the other types require it.
RegistryValueData ReadRegistryValue(const ProfileReader& r) {
  r.OnlyKeys({"type", "value"});
  RegistryValueData v;
  const auto type = r.Child("type");
  const std::wstring name = type.AsString();
  if (name == L"REG_SZ") {
    v.type = REG_SZ;
    v.text = r.Child("value").AsString();
  } else if (name == L"REG_MULTI_SZ") {
    v.type = REG_MULTI_SZ;
    auto list = r.Child("value");
    list.ExpectArray();
    for (std::size_t i = 0; i < list.Node().size(); ++i) v.strings.push_back(list.Element(i).AsString());
  } else if (name == L"REG_DWORD") {
    v.type = REG_DWORD;
    v.number = r.Child("value").AsUInt32();
  } else if (name == L"REG_QWORD") {
    v.type = REG_QWORD;
    auto value = r.Child("value");
    // REG_QWORD needs the full 64-bit range, beyond what AsUInt32 reads.
    const auto number = JsonInteger<std::uint64_t>(value.Node());
    if (!number) value.Fail("an unsigned 64-bit number");
    v.number = *number;
  } else if (name == L"REG_BINARY" || name == L"REG_NONE") {
    v.type = name == L"REG_BINARY" ? REG_BINARY : REG_NONE;
    if (r.Has("value")) v.bytes = ReadHexBytes(r.Child("value"));
  } else {
    // Fails at the "type" member, not at the value object.
    type.Fail("one of REG_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE");
  }
  return v;
}

void CheckRegistryKeyPath(const ProfileReader& key, const std::wstring& path) {
  const bool hive = path.starts_with(L"HKEY_LOCAL_MACHINE\\") || path.starts_with(L"HKEY_CURRENT_USER\\");
  if (!hive || path.ends_with(L"\\") || path.find(L"\\\\") != std::wstring::npos)
    throw ProfileError(
        fmt::format("machine profile {}: at {}: expected a key path that begins with HKEY_LOCAL_MACHINE\\ or "
                    "HKEY_CURRENT_USER\\ and has no empty part",
                    key.File(), key.Pointer()));
}

// Each section given replaces the machine's whole list or map, cleared first, instead of merging
// with the base; scalars a section leaves out keep the base's values.
void ReadProbes(const ProfileReader& root, Machine& m) {
  if (root.Has("registry")) {
    auto registry = root.Child("registry");
    registry.ExpectObject();
    m.registry.clear();
    registry.ForEachMember([&](const std::string& name, const ProfileReader& key) {
      const std::wstring path = FromUtf8(name);
      CheckRegistryKeyPath(key, path);
      RegistryKeyValues values;
      key.ForEachMember([&](const std::string& valueName, const ProfileReader& value) {
        values[FromUtf8(valueName)] = ReadRegistryValue(value);
      });
      m.registry[path] = std::move(values);
    });
  }
  if (root.Has("systemDirectory")) m.systemDirectory = root.Child("systemDirectory").AsString();
  if (root.Has("systemDirectoryFiles")) {
    auto files = root.Child("systemDirectoryFiles");
    files.ExpectArray();
    m.systemDirectoryFiles.clear();
    for (std::size_t i = 0; i < files.Node().size(); ++i) {
      auto file = files.Element(i);
      std::wstring name = file.AsString();
      // A name must be non-empty and hold no backslash or slash.
      if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) file.Fail("a file name without folders");
      m.systemDirectoryFiles.push_back(std::move(name));
    }
  }
  if (root.Has("versionQuery")) {
    auto q = root.Child("versionQuery");
    q.OnlyKeys({"ntdllLoaded", "exported", "status"});
    m.ntdllLoaded = q.Bool("ntdllLoaded", m.ntdllLoaded);
    m.rtlGetVersionExported = q.Bool("exported", m.rtlGetVersionExported);
    // Any result code is taken here, success included.
    if (q.Has("status")) m.rtlGetVersionStatus = ReadResultCode(q.Child("status"));
  }
  if (root.Has("webView2")) {
    auto w = root.Child("webView2");
    w.OnlyKeys({"version", "failure"});
    // Exactly one of the two: both or neither fails at the webView2 object itself.
    if (w.Has("version") == w.Has("failure")) w.Fail("an object with either \"version\" or \"failure\"");
    m.webView2Version = w.String("version", L"");
    // Giving version clears an earlier failure and giving failure empties the version, so nothing
    // of the base's state survives.
    m.webView2Failure.reset();
    if (w.Has("failure")) {
      auto failure = w.Child("failure");
      const HRESULT hr = ReadResultCode(failure);
      // FAILED tests the top bit, so e.g. 0 or a positive number is refused.
      if (!FAILED(hr)) failure.Fail("a failure result code (top bit set)");
      m.webView2Failure = hr;
    }
  }
  if (root.Has("installerProducts")) {
    auto list = root.Child("installerProducts");
    list.ExpectArray();
    m.installerProducts.clear();
    for (std::size_t i = 0; i < list.Node().size(); ++i) {
      auto p = list.Element(i);
      p.OnlyKeys({"productCode", "upgradeCode", "properties"});
      InstallerProductDescription product;
      product.productCode = ReadGuid(p.Child("productCode"));
      product.upgradeCode = ReadGuid(p.Child("upgradeCode"));
      if (p.Has("properties")) {
        auto props = p.Child("properties");
        props.ExpectObject();
        props.ForEachMember([&](const std::string& name, const ProfileReader& value) {
          product.properties[FromUtf8(name)] = value.AsString();
        });
      }
      m.installerProducts.push_back(std::move(product));
    }
  }
  if (root.Has("windows")) {
    auto w = root.Child("windows");
    w.OnlyKeys({"others", "foreground", "attachThreadInputRefused"});
    if (w.Has("others")) {
      auto list = w.Child("others");
      list.ExpectArray();
      m.otherWindows.clear();
      for (std::size_t i = 0; i < list.Node().size(); ++i) {
        auto e = list.Element(i);
        e.OnlyKeys({"handle", "thread", "process", "visible", "minimized"});
        WindowDescription d;
        auto handle = e.Child("handle");
        d.handle = handle.AsUInt32();
        // Handles must be non-zero and unique within this list; the list was cleared, so the
        // base's windows do not count.
        if (d.handle == 0) handle.Fail("a non-zero window handle");
        for (const auto& other : m.otherWindows)
          if (other.handle == d.handle) handle.Fail("a window handle not listed before");
        auto thread = e.Child("thread");
        d.threadId = thread.AsUInt32();
        // The threshold keeps these windows' threads apart from this process's own thread ids.
        if (d.threadId < kMinOtherProgramThreadId)
          thread.Fail(fmt::format("a thread id of {} or more (below that lie this process's threads)",
                                  kMinOtherProgramThreadId));
        // process defaults to 0, visible to true, minimized to false.
        d.processId = e.UInt32("process", 0);
        d.visible = e.Bool("visible", true);
        d.minimized = e.Bool("minimized", false);
        m.otherWindows.push_back(d);
      }
    }
    if (w.Has("foreground")) {
      auto f = w.Child("foreground");
      // null means no foreground window and is stored as 0.
      m.foregroundWindow = f.Node().is_null() ? 0 : f.AsUInt32();
    }
    m.attachThreadInputRefused = w.Bool("attachThreadInputRefused", m.attachThreadInputRefused);
    // Checked after both members are read, since a new "others" list can drop the window the base
    // had in front. When the profile named the foreground the error points at it; otherwise the
    // inherited value is blamed at the windows object.
    if (m.foregroundWindow != 0) {
      bool listed = false;
      for (const auto& other : m.otherWindows) listed = listed || other.handle == m.foregroundWindow;
      if (!listed && w.Has("foreground"))
        w.Child("foreground").Fail("the handle of a window listed in \"others\", or null");
      if (!listed) w.Fail("a \"foreground\" member, since the default foreground window is not among \"others\"");
    }
  }
}

void ReadUi(const ProfileReader& r, UiDescription& ui) {
  r.OnlyKeys({"dialogAnswer", "dialogAnswers", "windowWidth", "windowHeight", "steps"});
  ui.dialogAnswer = r.String("dialogAnswer", ui.dialogAnswer);
  if (r.Has("dialogAnswers")) {
    auto answers = r.Child("dialogAnswers");
    answers.ExpectObject();
    ui.dialogAnswers.clear();
    answers.ForEachMember([&](const std::string& title, const ProfileReader& answer) {
      ui.dialogAnswers[FromUtf8(title)] = answer.AsString();
    });
  }
  // Width and height share one check: above 0 and at most 100000, then stored as float.
  for (auto [key, field] : {std::pair{"windowWidth", &ui.windowWidth}, std::pair{"windowHeight", &ui.windowHeight}}) {
    if (!r.Has(key)) continue;
    auto value = r.Child(key);
    if (value.AsDouble() <= 0 || value.AsDouble() > 100000) value.Fail("a size from 1 to 100000");
    *field = static_cast<float>(value.AsDouble());
  }
  if (r.Has("steps")) {
    constexpr std::size_t kMostSteps = 1000, kLongestStep = 4096;  // a typed line is cut at 4096 too
    auto steps = r.Child("steps");
    steps.ExpectArray();
    // At most 1000 steps of at most 4096 wide characters each, counted after conversion from
    // UTF-8.
    if (steps.Node().size() > kMostSteps) steps.Fail("a list of at most 1000 steps");
    ui.steps.clear();
    for (std::size_t i = 0; i < steps.Node().size(); ++i) {
      auto step = steps.Element(i);
      ui.steps.push_back(step.AsString());
      if (ui.steps.back().size() > kLongestStep) step.Fail("a step of at most 4096 characters");
    }
  }
}

// Objects merge key by key, at every depth; anything else replaces what was there. The base is the
// default machine's small section, so this stays linear in the profile.
void OverlayJson(nlohmann::ordered_json& base, const nlohmann::ordered_json& over) {
  // E.g. base {"a":{"x":1,"y":2}} with over {"a":{"y":3},"b":[4]} gives
  // {"a":{"x":1,"y":3},"b":[4]}; an array or scalar in over replaces, never merges.
  for (auto it = over.begin(); it != over.end(); ++it) {
    const auto found = base.find(it.key());
    if (found != base.end() && found->is_object() && it->is_object())
      OverlayJson(*found, *it);
    else
      base[it.key()] = *it;
  }
}

// The document's nesting is bounded, so copying a section of it is too.
void ReadProfile(const ProfileReader& root, const std::filesystem::path& baseDir, Machine& m) {
  // Checked before any section is read, so a misspelt top-level key fails first, with the full
  // list of keys.
  root.OnlyKeys({"description", "os", "package", "packageFullNameQueryResult", "userPackages", "stringTable",
                 "moduleFileName", "resourcesFile", "ui", "framework",
                 // platform probes
                 "registry", "systemDirectory", "systemDirectoryFiles", "versionQuery", "webView2", "installerProducts",
                 "windows",
                 // process token, COM, loader, Direct3D devices
                 "token", "com", "libraryLoadErrors", "direct3d",
                 // named objects, launcher, jump list
                 "namedObjects", "launcher", "jumpList", "user", "programData", "clock"});
  if (root.Has("ui")) ReadUi(root.Child("ui"), m.ui);
  // The framework section belongs to the stand-in framework, which reads it with the same reader rules.
  // Like every other section, it overlays the one of the machine below it, key by key.
  if (root.Has("framework")) {
    auto section = root.Child("framework");
    section.ExpectObject();
    // Merging starts from the base machine's section or an empty object; the result is a fresh
    // copy held by shared_ptr, so it outlives the parsed document that Parse frees on return. The
    // file recorded is the last profile that touched the section.
    auto merged = m.frameworkSection ? *m.frameworkSection : nlohmann::ordered_json::object();
    OverlayJson(merged, section.Node());
    m.frameworkSection = std::make_shared<const nlohmann::ordered_json>(std::move(merged));
    m.frameworkSectionFile = root.File();
  }
  // description is read only to check that it is a string.
  if (root.Has("description")) root.Child("description").AsString();
  if (root.Has("os")) ReadOs(root.Child("os"), m.os);
  if (root.Has("package")) {
    auto p = root.Child("package");
    // null clears the current package; an object replaces it whole.
    if (p.Node().is_null())
      m.currentPackage.reset();
    else
      m.currentPackage = ReadPackage(p);
  }
  if (root.Has("packageFullNameQueryResult")) {
    auto r = root.Child("packageFullNameQueryResult");
    // null clears the stored query result; a number replaces it.
    if (r.Node().is_null())
      m.packageFullNameQueryResult.reset();
    else
      m.packageFullNameQueryResult = r.AsUInt32();
  }
  if (root.Has("userPackages")) {
    auto list = root.Child("userPackages");
    list.ExpectArray();
    m.userPackages.clear();
    for (std::size_t i = 0; i < list.Node().size(); ++i) m.userPackages.push_back(ReadPackage(list.Element(i)));
  }
  if (root.Has("stringTable")) {
    auto table = root.Child("stringTable");
    table.ExpectObject();
    m.stringTable.clear();
    table.ForEachMember([&](const std::string& key, const ProfileReader& entry) {
      // Keys are decimal ids of one to five digits, checked before stoul so it cannot throw;
      // "00042" and "42" both map to id 42 and the later member wins, while "65536" fails.
      if (key.empty() || key.size() > 5 || key.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(key) > 65535)
        throw ProfileError(fmt::format("machine profile {}: at {}: expected a string id from 0 to 65535 as key",
                                       table.File(), entry.Pointer()));
      m.stringTable[static_cast<std::uint32_t>(std::stoul(key))] = entry.AsString();
    });
  }
  if (root.Has("moduleFileName")) m.moduleFileName = root.Child("moduleFileName").AsString();
  if (root.Has("resourcesFile")) {
    const std::filesystem::path file(ToUtf8(root.Child("resourcesFile").AsString()));
    // A relative path is resolved against baseDir: the profile's folder from LoadMachineProfile,
    // empty for the built-in default, which leaves the path relative to the working directory.
    m.resourcesFile = file.is_absolute() ? file : baseDir / file;
  }
  // These readers run in this fixed order, all on the same Machine.
  ReadProbes(root, m);
  ReadProcessAndDeviceSections(root, m);
  ReadShellSections(root, m);
  ReadAccountSections(root, m);
  ReadClockSection(root, m);
}

// JSON syntax errors become ProfileErrors with the file name in front; the document lives only
// until Parse returns, and m, taken by value, is the base that the profile overlays.
Machine Parse(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir, Machine m) {
  std::shared_ptr<const nlohmann::ordered_json> doc;
  try {
    doc = std::make_shared<const nlohmann::ordered_json>(ParseJsonInput(text));
  } catch (const JsonInputError& e) {
    throw ProfileError(fmt::format("machine profile {}: {}", fileName, e.what()));
  }
  ReadProfile(ProfileReader(*doc, fileName), baseDir, m);
  return m;
}

}  // namespace

Machine DefaultMachine() {
  // Parsed once, on the first call, in a thread-safe static initialiser; each call returns a copy,
  // so callers may change theirs freely.
  static const Machine machine = [] {
    Machine blank;
    return Parse(embedded::kDefaultMachineJson, "(built-in default)", {}, std::move(blank));
  }();
  return machine;
}

Machine ParseMachineProfile(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir) {
  // Layers the profile over the built-in default.
  return Parse(text, fileName, baseDir, DefaultMachine());
}

Machine ParseMachineProfile(std::string_view text, const std::string& fileName, const std::filesystem::path& baseDir,
                            Machine base) {
  // Layers the profile over a given base, so profiles can be stacked.
  return Parse(text, fileName, baseDir, std::move(base));
}

Machine LoadMachineProfile(const std::filesystem::path& file) {
  std::string problem;
  const auto text = ReadJsonFile(file, &problem);
  if (!text) throw ProfileError(fmt::format("machine profile {}: cannot be read: {}", file.string(), problem));
  // The profile's own folder becomes baseDir, so a relative resourcesFile is found beside it.
  return ParseMachineProfile(*text, file.string(), file.parent_path());
}

void LoadMachineForProcess() {
  try {
    // Unset or empty KORVO_MACHINE selects the built-in default.
    const char* path = std::getenv("KORVO_MACHINE");
    auto machine =
        std::make_shared<const Machine>(path != nullptr && *path != '\0' ? LoadMachineProfile(path) : DefaultMachine());
    // The resource file belongs to the machine's description: a bad one stops the program here too. The
    // resources built into the program are read when first asked for.
    if (!machine->resourcesFile.empty()) LoadPackageResources(*machine);
    InstallMachineClock(*machine);
    // Installed last, so the machine is only installed once its resources and clock have been set
    // up without error.
    InstallMachine(std::move(machine));
  } catch (const ProfileError& e) {
    // Only ProfileError is caught: it is printed on standard error and std::exit ends with status
    // 2, which still runs static destructors.
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(2);
  }
}

}  // namespace pal
